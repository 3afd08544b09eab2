; An NSIS installer of the tests that gives up: it sets error level 2 (what
; NSIS calls aborted by the script) and quits before installing anything.
; Built by makensis with -DOUTFILE=FILE.
Unicode true
Name "Acme Abort"
OutFile "${OUTFILE}"
RequestExecutionLevel admin

Section "Install"
  SetErrorLevel 2
  Quit
SectionEnd
