/*
 * A minimal Lua 5.4 command for the micro-benchmarks: runs the script named
 * on the command line with the standard libraries open, as `lua FILE` does.
 * It is built by this build for its own target, over the system's Lua
 * library.
 *
 * Usage: micro_lua SCRIPT.lua   (status 1 and the message on an error)
 */
#include <stdio.h>

#include <lua.hpp>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRIPT.lua\n", argv[0]);
        return 2;
    }
    lua_State *L = luaL_newstate();
    if (!L) {
        fprintf(stderr, "%s: cannot create a Lua state\n", argv[0]);
        return 1;
    }
    luaL_openlibs(L);
    int status = luaL_dofile(L, argv[1]);
    if (status != LUA_OK)
        fprintf(stderr, "%s: %s\n", argv[0], lua_tostring(L, -1));
    lua_close(L);
    return status == LUA_OK ? 0 : 1;
}
