/* A shared object that is not a module: no init entry. */
__attribute__((visibility("default"))) int msnoinit_value = 1;
