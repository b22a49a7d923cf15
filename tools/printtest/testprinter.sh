#!/usr/bin/env bash
# A print server of its own for trying the print window by hand: one queue,
# "Test_Printer", that writes every job unchanged into DIR/out. Runs in the
# foreground until Ctrl+C; needs root and cupsd (Debian package cups-daemon).
#   sudo tools/printtest/testprinter.sh /tmp/kx-printer
#   export CUPS_SERVER=/tmp/kx-printer/cups.sock   # in the shell that starts Kartovex
set -euo pipefail
dir="${1:?usage: testprinter.sh DIR}"
mkdir -p "$dir"/{etc,spool,tmp,cache,state,log,out,bin/backend}
dir="$(cd "$dir" && pwd)"
chmod 755 "$dir"
ln -sfn /usr/lib/cups/daemon "$dir/bin/daemon"
ln -sfn /usr/lib/cups/notifier "$dir/bin/notifier"
cat > "$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin $dir/bin
DataDir /usr/share/cups
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
cat > "$dir/bin/backend/kxfile" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct kxfile "Unknown" "Test"'; exit 0; }
folder="${DEVICE_URI#kxfile:}"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$folder/job-$1"
BACKEND
chmod 700 "$dir/bin/backend/kxfile"
/usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -S "$dir/cups.sock" ] && break; sleep 0.2; done
CUPS_SERVER="$dir/cups.sock" /usr/sbin/lpadmin -p Test_Printer -E -v "kxfile:$dir/out" -m raw 2>/dev/null
echo "Test_Printer is ready; jobs land in $dir/out"
echo "export CUPS_SERVER=$dir/cups.sock"
wait "$server"
