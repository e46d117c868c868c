#!/bin/bash
# The report as a web error page: a CGI run of the terminate program (its
# standard output) and a WinCGI run of a window program (its output file)
# must each hold exactly the response header (status line, content type, a
# length equal to the page's bytes, "Content:", a blank line) and the page.
#   web_output.sh <emulator> <bin folder>
set -uo pipefail
emulator=$1 bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check <file> <label>: the header and the page, byte for byte.
check() {
  python3 - "$1" "$2" <<'PY' || failures=$((failures + 1))
import re, sys
data = open(sys.argv[1], 'rb').read()
label = sys.argv[2]
m = re.match(rb'Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length: (\d+)\r\nContent:\r\n\r\n', data)
if not m:
    sys.exit(f'{label}: no response header at the start: {data[:120]!r}')
page = data[m.end():]
if int(m.group(1)) != len(page):
    sys.exit(f'{label}: Content-Length {m.group(1).decode()} but the page has {len(page)} bytes')
if not (page.startswith(b'<html><head><title>') and page.endswith(b'</html>')):
    sys.exit(f'{label}: not a page: {page[:80]!r} ... {page[-40:]!r}')
body = page[page.index(b'Courier">') + 9:] if b'Courier">' in page else b''
error = (b'An&nbsp;error&nbsp;has&nbsp;occurred&nbsp;during&nbsp;program&nbsp;execution.<br>'
         b'Please&nbsp;read&nbsp;the&nbsp;following&nbsp;information&nbsp;for&nbsp;further&nbsp;details.<br><br>')
if not body.startswith(error):
    sys.exit(f'{label}: the page does not open with the error text: {body[:120]!r}')
if b'TavrinLog&nbsp;4.6.6' not in body:
    sys.exit(f'{label}: the report text is not in the page')
print(f'{label}: ok, header and a page of {len(page)} bytes')
PY
}

# CGI: a console program with REQUEST_METHOD.
(cd "$bin" && REQUEST_METHOD=GET timeout 45 "$emulator" "$bin/crash_runner.exe" 30 "$bin/crash_TerminateThrow.exe" > "$work/cgi.out" 2>/dev/null < /dev/null)
rc=$?
[ $rc -eq 1 ] || { echo "CGI: exit code $rc, expected 1"; failures=$((failures + 1)); }
check "$work/cgi.out" CGI

# WinCGI: a window program given the request's data file and output file.
printf '[CGI]\r\nRequest Method=GET\r\n' > "$work/request.ini"
: > "$work/response.out"
(cd "$bin" && timeout 45 "$emulator" "$bin/crash_runner.exe" 30 "$bin/crash_WinCgiReport.exe" "Z:$work/request.ini" "Z:$work/content.in" \
   "Z:$work/response.out" > /dev/null 2>&1 < /dev/null)
rc=$?
[ $rc -eq 0 ] || { echo "WinCGI: exit code $rc, expected 0"; failures=$((failures + 1)); }
check "$work/response.out" WinCGI
grep -q 'The&nbsp;tuning&nbsp;page&nbsp;&lt;failed&gt;&nbsp;&amp;&nbsp;stopped' "$work/response.out" ||
  { echo "WinCGI: the message is not escaped in the page"; failures=$((failures + 1)); }
[ $failures -eq 0 ]
