/* A shared object without the init entry of its name: not a module. */
__attribute__((visibility("default"))) int tmnoinit_start(void)
{
    return 0;
}
