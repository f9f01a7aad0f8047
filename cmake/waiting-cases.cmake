# The processor slots of the test cases GoogleTest discovers. A case holds
# one slot of the "processors" resource while it runs, and scripts/run-tests
# gives that resource one slot per core, so that a core's worth of busy
# cases run at once. The cases listed below spend their time waiting (a
# deadline, a keepalive, an expiry: sleeping, polling or blocked on a
# socket, with no child doing the work): each holds a slot of the
# "waiters" resource instead and runs beside the busy ones, a few at a
# time. The cases that keep several threads busy hold two processor slots.
# (A test registered with add_test gets its slot where it is registered,
# cmake/vorla.cmake's vorla_test_slots: CTest reads it after this file.)
#
# CTest reads this file after the discovered cases of each test directory
# (before cmake/expected-failures.cmake), whose names each program's file
# leaves in vorla_cases_<program> (cmake/vorla.cmake, vorla_test). CTest
# adds the groups of each RESOURCE_GROUPS it is given to those a test has,
# and gives them to every test of that name it has read so far: each name
# is given its slot once, here. Of a name two programs share (a case of a
# support file linked into both), the first program's case holds the slot
# and the others none. Each line gives the case's wall
# and processor seconds (its children's included) measured alone on two
# quiet cores in the address-checked test tree; scripts/case-times BUILD
# NAME... measures them again, and without names the cases a run found
# long. A case whose processor time grows past a tenth of its wall time
# leaves the list; BuildTree.EveryTestHoldsASlot fails on a name that is no
# case.

set(vorla_waiting_cases)
set(vorla_threaded_cases)

# vorla_waiting_case(<name> <wall s> <processor s>)
macro(vorla_waiting_case name wall processor)
  list(APPEND vorla_waiting_cases ${name})
endmacro()

# vorla_threaded_case(<name> <wall s> <processor s>)
macro(vorla_threaded_case name wall processor)
  list(APPEND vorla_threaded_cases ${name})
endmacro()

# the cases that wait
vorla_waiting_case(RemoteTrndFiles.AnOrphanedModelsEventStreamGoesBeforeItsRecord 60.9 0.1)
vorla_waiting_case(RemoteDeadlines.AnInstanceSilentAfterItsReadyMarkFailsTheConnect 30.2 0.2)
vorla_waiting_case(Load.SlowHeadersDelayNoOtherClient 25.7 0.6)
vorla_waiting_case(RemoteDeadlines.DisconnectOfASilentInstanceEndsWhenTheKeepaliveGivesItUp 19.2 0.2)
vorla_waiting_case(RemoteDeadlines.CallsOnASilentInstanceWithoutKeepaliveEndAtTheirDeadline 11.4 0.5)
vorla_waiting_case(RemoteMultiHost.ACutHostAndAKilledInstanceCostTheMasterOnlyTheirBounds 11.5 0.8)
vorla_waiting_case(RemoteDeadlines.TheEndOfTheRunDoesNotHangOnASilentInstance 11.3 0.2)
vorla_waiting_case(RouterKeepalive.StoppedChildIsDeclaredLost 9.1 0.1)
vorla_waiting_case(RouterStall.HeldWritersFailWhenTheLinkMissesItsDeadline 9.0 0.1)
vorla_waiting_case(HttpClient.PooledConnectionsAreReusedAndExpire 12.2 0.2)
vorla_waiting_case(HttpClient.HttpExpireKeepsAnIdleConnectionLonger 12.2 0.2)
vorla_waiting_case(RouterKeepalive.SilentLinkIsLostAfterCountIntervals 11.1 0.1)
vorla_waiting_case(HttpPool.ResetWhileTheExpiryThreadClosesAConnection 10.0 0.0)
vorla_waiting_case(HttpClient.ConnectAndBodyDeadlinesEndTheQuery 7.9 0.2)
vorla_waiting_case(HttpPeers.ProxyRefusalsAndStallsEndTheQuery 5.7 0.1)
vorla_waiting_case(RemoteLauncher.RepeatedWrongPasswordsFromOneAddressAreSlowedDown 5.4 0.3)
vorla_waiting_case(HttpTexts.TheUrlDriverReadsAndWrites 3.6 0.2)
vorla_waiting_case(RemoteLauncher.SilentConnectionsDoNotKeepALoginOut 3.2 0.2)
vorla_waiting_case(JobsEvents.WaitsGiveUpAndTheNullEvent 3.1 0.1)
vorla_waiting_case(HttpAsync.ThirtyTwoQueriesEndWithTheirEventsAndACancelStopsOne 2.2 0.2)

# the cases whose processor time is well above their wall time (over 1.5
# times, measured on two cores)
vorla_threaded_case(JobsMipSubmodels.SixteenParallelMipSolvesEachUseTheirOwnControls 17.8 33.2)
vorla_threaded_case(Load.FiftyClientsGetEveryAnswerAndNoThreadIsLeft 20.3 34.2)
vorla_threaded_case(OptProgress.WorkerThreadsTakeTheirThreadSettingsInAMatrixOptimisation 6.9 13.5)
vorla_threaded_case(OptProgress.RealSearchOnWorkerCopiesKeepsTheMastersStages 3.6 6.9)

# each discovered case of this directory: its slot
get_cmake_property(vorla_variables VARIABLES)
foreach(vorla_list ${vorla_variables})
  if(vorla_list MATCHES "^vorla_cases_")
    set(vorla_busy)
    set(vorla_waiting)
    set(vorla_threaded)
    foreach(vorla_case ${${vorla_list}})
      if(DEFINED vorla_given_${vorla_case})
        continue()
      endif()
      set(vorla_given_${vorla_case} TRUE)
      list(FIND vorla_waiting_cases ${vorla_case} vorla_waiting_at)
      list(FIND vorla_threaded_cases ${vorla_case} vorla_threaded_at)
      if(NOT vorla_waiting_at EQUAL -1)
        list(APPEND vorla_waiting ${vorla_case})
      elseif(NOT vorla_threaded_at EQUAL -1)
        list(APPEND vorla_threaded ${vorla_case})
      else()
        list(APPEND vorla_busy ${vorla_case})
      endif()
    endforeach()
    if(vorla_busy)
      set_tests_properties(${vorla_busy} PROPERTIES RESOURCE_GROUPS processors:1)
    endif()
    if(vorla_waiting)
      set_tests_properties(${vorla_waiting} PROPERTIES RESOURCE_GROUPS waiters:1)
    endif()
    if(vorla_threaded)
      set_tests_properties(${vorla_threaded} PROPERTIES RESOURCE_GROUPS processors:2)
    endif()
    unset(${vorla_list})
  endif()
endforeach()
