# The files that compile alone when a target's files are compiled together
# (VORLA_TEST_UNITY for the test programs, VORLA_LIB_UNITY for the
# libraries, modules and qen's window files; cmake/vorla.cmake): each has
# names that clash with another file's in the same unit (a helper, fixture
# or static function of the same name, a header included inside its
# anonymous namespace, a macro or a file-level using). Paths from the
# source root.
set(VORLA_UNITY_ALONE
  compiler/driver/tests/test_vorla.cpp
  compiler/front/tests/test_front_tree.cpp
  compiler/gen/tests/test_gen_colls.cpp
  compiler/gen/tests/test_gen_entries.cpp
  compiler/gen/tests/test_gen_modcoll.cpp
  compiler/gen/tests/test_gen_records.cpp
  compiler/gen/tests/test_gen_shapes.cpp
  ide/run/core/tests/test_info_pane.cpp
  ide/run/core/tests/test_matrix_optimise.cpp
  ide/run/core/tests/test_neos.cpp
  ide/run/core/tests/test_opt_progress.cpp
  ide/shell/core/tests/test_file_replace.cpp
  ide/studio/core/tests/test_open_forms.cpp
  ide/views/core/tests/test_matrix_views.cpp
  ide/views/core/tests/test_run_progress.cpp
  modules/vlnl/tests/test_vlnl_solver.cpp
  modules/vltrns/tests/test_vltrns_dirs.cpp
  modules/vltrns/tests/test_vltrns_files.cpp
  modules/vltrns/tests/test_vltrns_solve.cpp
  modules/vlxml/tests/test_vlxml_json.cpp
  optimizer/tests/test_trns_cutmgr.cpp
  optimizer/tests/test_trns_files.cpp
  optimizer/tests/test_trns_mippre.cpp
  optimizer/tests/test_trns_nodelp.cpp
  optimizer/tests/test_trns_qcqp_verdict.cpp
  optimizer/tests/test_trns_state.cpp
  optimizer/tests/test_trns_tree.cpp
  optimizer/tests/test_trns_tree_entities.cpp
  platform/tests/test_safefile.cpp
  remote/tests/test_login.cpp
  remote/tests/test_peers.cpp
  remote/tests/test_remotejobs.cpp
  remote/tests/test_trnd.cpp
  router/tests/test_stall.cpp
  router/tests/test_tree.cpp
  runtime/tests/test_builtins.cpp
  runtime/tests/test_entnames.cpp
  runtime/tests/test_extobj.cpp
  runtime/tests/test_extref_coll.cpp
  runtime/tests/test_interp.cpp
  runtime/tests/test_introspect.cpp
  runtime/tests/test_linctr.cpp
  runtime/tests/test_lists.cpp
  runtime/tests/test_matrix.cpp
  runtime/tests/test_matrix_export.cpp
  runtime/tests/test_messages.cpp
  runtime/tests/test_model.cpp
  runtime/tests/test_modules.cpp
  runtime/tests/test_printf.cpp
  runtime/tests/test_problem.cpp
  runtime/tests/test_setops.cpp
  runtime/tests/test_streams.cpp
  slp/graph/tests/test_reduce.cpp
  slp/instances/tests/test_inst_find.cpp
  slp/instances/tests/test_inst_names.cpp
  slp/kkt/tests/test_kkt_slater.cpp
  slp/knitrosolve/tests/test_ks_parallel.cpp
  slp/mpsfile/tests/test_mps_sections.cpp
  slp/nlwrite/tests/support/nl_small.cpp
  slp/nlwrite/tests/test_nl_library_files.cpp
  slp/nlwrite/tests/test_nl_write.cpp
  slp/partials/tests/test_eval_partials.cpp
  slp/presolve/tests/support/quad_fixture.cpp
  slp/presolve/tests/test_presolve_formula.cpp
  slp/presolve/tests/test_presolve_implied.cpp
  slp/presolve/tests/test_presolve_rows.cpp
  slp/presolve/tests/test_presolve_solve.cpp
  slp/presolve/tests/test_presolve_transform.cpp
  slp/userfunc/tests/test_uf_linkage.cpp
  slp/validate/tests/test_observer.cpp
  slp/validate/tests/test_rowreport.cpp
  # Libraries and modules. Names that clash with another file's in the
  # unit: static functions, anonymous-namespace types or globals of the
  # same name and signature (the code generator's node helpers kid, is,
  # builtin, nargs_of; the XML parser's handlers; out_of_memory in the
  # optimizer module; the SLP observers' slp_convergence_tag)
  compiler/gen/vcarrwhole.cpp
  compiler/gen/vccall.cpp
  compiler/gen/vccoll.cpp
  compiler/gen/vcctr.cpp
  compiler/gen/vcdecl.cpp
  compiler/gen/vcentmask.cpp
  compiler/gen/vcentries.cpp
  compiler/gen/vcexpr.cpp
  compiler/gen/vcfold.cpp
  compiler/gen/vcinits.cpp
  compiler/gen/vcio.cpp
  compiler/gen/vciter.cpp
  compiler/gen/vclinear.cpp
  compiler/gen/vcmodop.cpp
  compiler/gen/vcmodule.cpp
  compiler/gen/vcobject.cpp
  compiler/gen/vcrecord.cpp
  compiler/gen/vcstmt.cpp
  compiler/gen/vcsubr.cpp
  ide/shell/core/completion.cpp
  ide/shell/core/documents.cpp
  ide/shell/core/symbol_tips.cpp
  ide/studio/core/open_forms.cpp
  modules/vlhttp/vlhttp_conn.cpp
  modules/vltrns/vltrns_cuts.cpp
  modules/vltrns/vltrns_dirs.cpp
  modules/vlxml/vlxml_parse.cpp
  optimizer/trns_treeents.cpp
  optimizer/trns_treenode.cpp
  router/router_process.cpp
  runtime/core/vlloadreq.cpp
  runtime/core/vlloadsym.cpp
  runtime/core/vlsettings.cpp
  runtime/io/vlcbparse.cpp
  runtime/io/vldrv_bin.cpp
  runtime/io/vldrv_cb.cpp
  runtime/io/vldrv_mem.cpp
  runtime/io/vldrv_raw.cpp
  runtime/io/vlpath.cpp
  runtime/io/vlstream.cpp
  runtime/io/vltxtread.cpp
  runtime/types/vlarrtree.cpp
  runtime/types/vlprintfmt.cpp
  runtime/types/vlsetopsbi.cpp
  slp/analytic/tests/fixture/analytic_fixture.cpp
  slp/construct/construct_analyse.cpp
  slp/grid/grid_work.cpp
  slp/instances/inst_find.cpp
  slp/instances/inst_names.cpp
  slp/lpsolve/slp_lpsolve_retry.cpp
  slp/minlp/minlp_slpmip.cpp
  slp/multistart/ms_presets.cpp
  slp/nlread/amplsol_write.cpp
  slp/nlwrite/nl_order.cpp
  slp/nlwrite/nl_segments.cpp
  slp/partials/slp_eval_partials.cpp
  slp/presolve/presolve_quad.cpp
  slp/presolve/presolve_results.cpp
  slp/presolve/presolve_transform.cpp
  slp/solve/solve_entry.cpp
  slp/solve/solve_iter.cpp
  slp/solve/solve_passes.cpp
  slp/solve/solve_prepare.cpp
  slp/solve/solve_retries.cpp
  slp/solve/solve_stages.cpp
  slp/validate/slp_observer_rowreport.cpp
  slp/validate/slp_observer_time.cpp
  slp/validate/slp_observer_trace.cpp
  # A file-level using-directive that would reach the unit's later files
  # (slpf in the SLP library, stoch_entry in the views)
  ide/views/core/scenario_table.cpp
  slp/coef/slp_autodiff.cpp
  slp/coef/slp_coef_formula.cpp
  slp/coef/slp_coef_host.cpp
  slp/coef/slp_coef_merge.cpp
  slp/construct/construct_fixed.cpp
  slp/construct/construct_host.cpp
  slp/construct/construct_ivprop.cpp
  slp/graph/formula_trees.cpp
  slp/mpsread/mpsread_load.cpp
  slp/mpsread/mpsread_resolve.cpp
  slp/nlread/nl_expr.cpp
  slp/partials/slp_eval_derivative.cpp
  slp/partials/slp_hessian_ad.cpp
  slp/partials/slp_selftest.cpp
  slp/presolve/presolve_formula.cpp
  slp/presolve/presolve_quad_objrow.cpp
  slp/presolve/presolve_quad_slp.cpp
  # A static function or anonymous-namespace name that another file of
  # the unit defines with other parameters (an unqualified call could bind
  # to the other file's overload), or a macro that an earlier file of the
  # unit defines and this one uses
  compiler/front/parser_expr.cpp
  ide/views/core/stoch_dashboard.cpp
  ide/wizards/core/module_source.cpp
  modules/vljobs/vljobs_frame.cpp
  modules/vljobs/vljobs_mempipe.cpp
  modules/vljobs/vljobs_shmem.cpp
  modules/vlnl/vlnl_frame.cpp
  modules/vlnl/vlnl_srvtab.cpp
  modules/vltad/tk_wx_controls.cpp
  modules/vltad/tk_wx_multilist.cpp
  modules/vltad/vltad_browser.cpp
  modules/vltad/vltad_lists.cpp
  modules/vltad/vltad_sortlist.cpp
  modules/vltrns/vltrns_nl.cpp
  modules/vltrns/vltrns_optim.cpp
  modules/vltrns/vltrns_params.cpp
  modules/vlxml/vlxml_qcomp.cpp
  modules/vlxml/vlxml_qeval.cpp
  optimizer/trns_mpsread.cpp
  optimizer/trns_qp.cpp
  remote/trnd/trnd_rfile.cpp
  runtime/core/vldso.cpp
  runtime/core/vlextref.cpp
  runtime/core/vlhash.cpp
  runtime/types/vlarrinit.cpp
  runtime/types/vlarriter.cpp
  runtime/types/vlrecord.cpp
  slp/grid/grid_random.cpp
  slp/lpwrite/lpw_text.cpp
  slp/minlp/minlp_tree.cpp
  slp/mpsfile/mps_slpdata.cpp
  slp/presolve/presolve_elim_subst.cpp
  slp/solve/solve_routes.cpp
  # A function that a test program defines itself in place of the
  # library's (the linker takes the library's file only when the program
  # needs something else of it: in a unit with other files it would be
  # taken, and the two definitions would clash)
  slp/solve/solve_basis.cpp
)
