#!/bin/sh
# The scenario model is compiled by the running model, so this example
# runs with the vorla command (which carries the compiler). Run in
# examples/ with VORLA naming the command.
exec "${VORLA:-vorla}" jobs_scenarios.vrl
