#!/bin/sh
echo "chasha: the program's front end has not landed yet; ./scripts/test.sh builds and tests the core." >&2
exit 1
