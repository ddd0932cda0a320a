"""Opens written files with LibreOffice, as users do, and converts them for checking.

LibreOffice starts slowly (several seconds), so a test module converts all its files in one call:
`convert(files, "csv", outdir)` runs one headless soffice process with a private profile (so it
neither waits for nor disturbs another instance) and returns the converted paths in the order of
`files`. A file LibreOffice could not open has no output; the returned entry is then None.
"""
import shutil
import subprocess
import tempfile
from pathlib import Path

SOFFICE = shutil.which("soffice") or shutil.which("libreoffice")


def available():
    return SOFFICE is not None


def convert(files, target, outdir, timeout=300, infilter=None):
    """Converts every file to `target` (a LibreOffice filter spec such as "csv", "pdf",
    "txt:Text", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    (the last field -1 writes every sheet) ) in one soffice run. `infilter` names the import
    filter for files LibreOffice does not recognise by themselves ("MS Excel 2003 XML"), or how to
    read them ("CSV:59,34,76,1" for ";"-separated UTF-8 text)."""
    assert SOFFICE, "LibreOffice (soffice) is not installed"
    outdir = Path(outdir)
    outdir.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="lo-profile-") as profile:
        subprocess.run([SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                        *(["--infilter=" + infilter] if infilter else []),
                        "--convert-to", target, "--outdir", str(outdir), *[str(f) for f in files]],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, check=False)
    extension = target.split(":")[0]
    results = []
    for f in files:
        stem = Path(f).stem
        matches = sorted(outdir.glob(stem + "*." + extension))
        results.append(matches[0] if matches else None)
    return results
