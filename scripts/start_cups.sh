#!/usr/bin/env bash
# Starts a local print service (CUPS) that listens on loopback only, with one virtual printer that
# writes every job as a PDF file (cups-pdf), so the end-to-end tests can print through the server
# and read back what came out.
#
# Idempotent: edits the configuration only where it differs, starts the scheduler only when it is
# down, adds the printer only when missing. Needs root. Prints on success:
#   printer=ReportServer_PDF output=/var/spool/cups-pdf
set -euo pipefail

PRINTER=ReportServer_PDF
OUTPUT=/var/spool/cups-pdf
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
CUPSD_CONF=/etc/cups/cupsd.conf
PDF_CONF=/etc/cups/cups-pdf.conf

if [ "$(id -u)" -ne 0 ]; then
  echo "start_cups: needs root (it configures and starts the system's print service)" >&2
  exit 1
fi
for need in /usr/sbin/cupsd /usr/lib/cups/backend/cups-pdf "$PPD"; do
  if [ ! -e "$need" ]; then
    echo "start_cups: $need is missing (Debian packages cups and printer-driver-cups-pdf)" >&2
    exit 1
  fi
done

# Loopback and the local socket only; no printers announced to or taken from the network.
set_line() {  # file, pattern of the line to replace, the line
  if grep -q "^$3\$" "$1"; then return; fi
  if grep -q "$2" "$1"; then sed -i "s|$2.*|$3|" "$1"; else echo "$3" >> "$1"; fi
  changed=1
}
changed=0
sed -i 's/^Port 631$/Listen localhost:631/' "$CUPSD_CONF"
if grep -E '^(Port|Listen) ' "$CUPSD_CONF" | grep -Evq '^Listen (localhost:631|/run/cups/cups.sock)$'; then
  sed -i -E '/^(Port|Listen) /{/^Listen (localhost:631|\/run\/cups\/cups.sock)$/!d}' "$CUPSD_CONF"
  changed=1
fi
set_line "$CUPSD_CONF" '^Browsing ' 'Browsing No'
# Every job's PDF in one folder per user, so the tests know where to look.
set_line "$PDF_CONF" '^#\?Out ' "Out $OUTPUT/\${USER}"
set_line "$PDF_CONF" '^#\?AnonDirName ' "AnonDirName $OUTPUT/ANONYMOUS"
mkdir -p "$OUTPUT"

running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
if running && [ "$changed" -eq 1 ]; then
  kill "$(pidof cupsd)" 2>/dev/null || true
  for _ in $(seq 1 50); do running || break; sleep 0.1; done
fi
if ! running; then
  mkdir -p /run/cups
  /usr/sbin/cupsd
  for _ in $(seq 1 100); do running && break; sleep 0.1; done
fi
running || { echo "start_cups: the print service does not answer" >&2; exit 1; }

# Added, or set again as it must be (lpadmin replaces what differs). pdftocairo makes the
# PostScript the printer receives keep the fonts' character codes, so its PDF files still give
# their text to a reader; the other renderers turn the text into shapes.
lpadmin -p "$PRINTER" -E -v cups-pdf:/ -P "$PPD" -o pdftops-renderer-default=pdftocairo \
  -D "Report server test printer (PDF files)" 2> /dev/null
cupsenable "$PRINTER"
cupsaccept "$PRINTER"
echo "printer=$PRINTER output=$OUTPUT"
