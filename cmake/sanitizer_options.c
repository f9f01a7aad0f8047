/*
 * Default options of the address checker, linked into every program of an
 * address-checked build.
 *
 * The leak checker's own record of dynamic TLS is turned off: it takes the
 * allocator's chunk header for glibc's TLS header whenever a dlopen'ed
 * module's TLS block starts 16 bytes into a page, then scans a wild range and
 * dies at the program's exit ("Tracer caught signal 11"). Without that record
 * the blocks are still reached through the thread's DTV, which the scan of
 * the static TLS finds. Options given in ASAN_OPTIONS come after these.
 * The definition is weak: a test program that needs options of its own
 * defines the function itself and repeats this one.
 *
 * The shadow of a large block that is given back is cleared by writing it
 * rather than by mapping fresh pages over it (clear_shadow_mmap_threshold
 * up to 1 GB): the MIP engine allocates and frees blocks of up to 80 MB at
 * every cut round and factorisation, and each remapping cost system calls
 * and page faults on the next use (the QP and MIP tests take 10 to 30 %
 * less processor time; the checks are the same).
 *
 * The checker's other costs stay at its defaults on purpose. A smaller
 * quarantine (64 or 16 MB instead of 256) or shorter allocation stacks (10
 * frames instead of 30) changed the CPU time of the allocation-heaviest
 * tests by less than the run-to-run spread. A shorter stack would cut the
 * allocation stacks of reports and leaks above the project's own frames.
 * The leak check at each exit is about a fifth of a short program's
 * processor time, and stays: most of it is the scan of the programs'
 * writable data, which the undefined-behaviour checker's records of its
 * check sites fill (GCC gives each one a redzone of the address checker),
 * and no option shrinks that scan short of not scanning globals for
 * pointers (which reports every heap block a global holds as a leak).
 */
__attribute__((weak, visibility("default"), used)) const char *__asan_default_options(void)
{
    return "intercept_tls_get_addr=0:clear_shadow_mmap_threshold=1073741824";
}

/*
 * Leaks of CBC's own that no caller can give back. Its search on several
 * threads leaves the nodes its threads hold when it stops early (on the
 * gap, a limit or an interrupt) undeleted, with their node records, cuts
 * and basis differences: tens of kilobytes a search, the same through the
 * cbc command line (p0201 with "-ratioGap 0.0001 -threads 4", not with
 * "-threads 0"). The blocks point at each other, so every one is an
 * indirect leak allocated inside CBC's node store; a leak of the project's
 * own (a search model, a solver or a cut it fails to free) is still
 * reported by its own allocation.
 */
__attribute__((weak, visibility("default"), used)) const char *__lsan_default_suppressions(void)
{
    return "leak:CbcNodeInfo::addCuts\n"
           "leak:CbcNode::createInfo\n"
           "leak:CbcPartialNodeInfo::CbcPartialNodeInfo\n"
           "leak:CbcFullNodeInfo::CbcFullNodeInfo\n"
           "leak:CbcDynamicPseudoCostBranchingObject::clone\n"
           "leak:CbcModel::doOneNode\n"
           "leak:CoinWarmStartBasisDiff::CoinWarmStartBasisDiff\n"
           "leak:CoinWarmStartBasis::CoinWarmStartBasis\n"
           "leak:OsiClpSolverInterface::getWarmStart\n"
           "leak:CoinPackedVectorBase::indexSet\n"
           "leak:CoinPackedVector::reserve\n";
}
