#!/bin/sh
# maintainer_scripts_test.sh <folder of postinst, prerm, postrm>: runs chasha-reputation's
# maintainer scripts as dpkg would, with the system commands they call replaced by recorders,
# and checks which commands they ran.
set -u
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/bin"
for command in adduser deluser delgroup deb-systemd-helper deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$command" "$work" >"$work/bin/$command"
  chmod +x "$work/bin/$command"
done
# getent answers as if the user and group exist once adduser has run.
printf '#!/bin/sh\ngrep -q "^adduser" "%s/calls" 2>/dev/null\n' "$work" >"$work/bin/getent"
chmod +x "$work/bin/getent"

# run <script> <arguments...>: runs it and leaves the commands it ran in $work/calls.
run() {
  name=$1
  shift
  DPKG_ROOT="$work/root" PATH="$work/bin:$PATH" sh -e "$scripts/$name" "$@" || fail "$name $* ended with $?"
}
called() {
  grep -q -- "$1" "$work/calls" 2>/dev/null
}

: >"$work/calls"
run postinst configure
called "^adduser --system --group .*chasha-reputation$" || fail "postinst made no system user"
called "^deb-systemd-helper .*chasha-reputation.service" || fail "postinst left the unit alone"

: >"$work/calls"
run postinst configure 0.1
called "^adduser --system" || fail "an upgrade does not make sure the user exists"

: >"$work/calls"
run prerm upgrade 0.2
run postrm upgrade 0.2
called "deluser\|delgroup" && fail "an upgrade removed the system user"

: >"$work/calls"
run prerm remove
run postrm remove
called "deluser\|delgroup" && fail "a removal without purge removed the system user"

echo "adduser --system" >"$work/calls"
mkdir -p "$work/root/var/lib/chasha-reputation"
run postrm purge
[ -e "$work/root/var/lib/chasha-reputation" ] && fail "a purge kept the service's data"
called "^deluser --system --quiet chasha-reputation$" || fail "a purge kept the system user"
called "^delgroup --system --quiet chasha-reputation$" || fail "a purge kept the system group"
called "^deb-systemd-helper purge chasha-reputation.service" || fail "a purge kept the unit state"

[ "$failures" -eq 0 ] && echo "maintainer scripts ran as expected"
exit "$failures"
