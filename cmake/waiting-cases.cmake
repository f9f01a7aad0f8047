# The processor slots of the test cases that do not use one processor.
# Every case holds one slot of the "processors" resource while it runs
# (cmake/vorla.cmake, vorla_test_slots), and scripts/run-tests gives that
# resource one slot per core, so that a core's worth of busy cases run at
# once. The cases below spend their time waiting (a deadline, a keepalive,
# an expiry: sleeping, polling or blocked on a socket, with no child doing
# the work): each holds a slot of the "waiters" resource instead and runs
# beside the busy ones, a few at a time. The cases that keep several
# threads busy hold two processor slots.
#
# CTest reads this file after the discovered cases of each test directory
# (before cmake/expected-failures.cmake); names a directory does not have
# are ignored. Each line gives the case's wall and processor seconds (its
# children's included) measured alone on a quiet machine in the
# address-checked test tree; scripts/case-times BUILD NAME... measures them
# again, and without names the cases a run found long. A case whose
# processor time grows past a tenth of its wall time leaves the list.

# vorla_waiting_case(<name> <wall s> <processor s>)
macro(vorla_waiting_case name wall processor)
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS waiters:1)
endmacro()

# vorla_threaded_case(<name> <wall s> <processor s>)
macro(vorla_threaded_case name wall processor)
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS processors:2)
endmacro()

# the cases that wait
vorla_waiting_case(RemoteTrndFiles.AnOrphanedModelsEventStreamGoesBeforeItsRecord 60.9 0.1)
vorla_waiting_case(RemoteDeadlines.AnInstanceSilentAfterItsReadyMarkFailsTheConnect 30.1 0.2)
vorla_waiting_case(Load.SlowHeadersDelayNoOtherClient 28.7 0.4)
vorla_waiting_case(RemoteDeadlines.DisconnectOfASilentInstanceEndsWhenTheKeepaliveGivesItUp 19.1 0.2)
vorla_waiting_case(RemoteDeadlines.CallsOnASilentInstanceWithoutKeepaliveEndAtTheirDeadline 15.3 0.5)
vorla_waiting_case(RemoteMultiHost.ACutHostAndAKilledInstanceCostTheMasterOnlyTheirBounds 14.5 0.7)
vorla_waiting_case(RemoteDeadlines.TheEndOfTheRunDoesNotHangOnASilentInstance 13.4 0.2)
vorla_waiting_case(RouterKeepalive.StoppedChildIsDeclaredLost 13.1 0.1)
vorla_waiting_case(RouterStall.HeldWritersFailWhenTheLinkMissesItsDeadline 13.0 0.1)
vorla_waiting_case(HttpClient.PooledConnectionsAreReusedAndExpire 12.2 0.2)
vorla_waiting_case(HttpClient.HttpExpireKeepsAnIdleConnectionLonger 12.2 0.2)
vorla_waiting_case(RouterKeepalive.SilentLinkIsLostAfterCountIntervals 11.0 0.1)
vorla_waiting_case(HttpPool.ResetWhileTheExpiryThreadClosesAConnection 10.0 0.0)
vorla_waiting_case(HttpClient.ConnectAndBodyDeadlinesEndTheQuery 8.8 0.2)
vorla_waiting_case(RemoteFiles.RequestsOnAHeldMemoryFileWaitForItsRelease 6.3 0.3)
vorla_waiting_case(HttpPeers.ProxyRefusalsAndStallsEndTheQuery 6.2 0.1)
vorla_waiting_case(RemoteLauncher.RepeatedWrongPasswordsFromOneAddressAreSlowedDown 5.6 0.5)
vorla_waiting_case(HttpTexts.TheUrlDriverReadsAndWrites 4.3 0.2)
vorla_waiting_case(RemoteLauncher.SilentConnectionsDoNotKeepALoginOut 3.2 0.2)
vorla_waiting_case(JobsEvents.WaitsGiveUpAndTheNullEvent 3.1 0.1)
vorla_waiting_case(RemoteDeadlines.SilentServerCostsConnectItsDeadlineAndShowsNoPassword 2.5 0.2)
vorla_waiting_case(HttpAsync.ThirtyTwoQueriesEndWithTheirEventsAndACancelStopsOne 2.2 0.2)

# the cases whose processor time is well above their wall time
vorla_threaded_case(JobsMipSubmodels.SixteenParallelMipSolvesEachUseTheirOwnControls 16.0 41.7)
vorla_threaded_case(Load.FiftyClientsGetEveryAnswerAndNoThreadIsLeft 20.3 39.9)
vorla_threaded_case(TrnsTreeTest.BestBoundAndObjectiveFollowTheRunningSearch 11.2 18.7)
vorla_threaded_case(OptProgress.WorkerThreadsTakeTheirThreadSettingsInAMatrixOptimisation 6.9 13.4)
vorla_threaded_case(OptProgress.RealSearchOnWorkerCopiesKeepsTheMastersStages 3.7 7.0)
