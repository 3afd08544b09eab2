#!/usr/bin/env bash
# The executables as they will be packed (the release's staging folder):
# installseq stays lean in both builds (it imports only KERNEL32, USER32,
# ADVAPI32 and msvcrt; the 32-bit one is under 32 KB), installwait imports
# those alone too, and every executable is
# signed, by the certificate given, exactly when signing was asked for.
#   check_executables.sh STAGE SIGNING_RECORD
set -euo pipefail
stage=$1 record=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

mapfile -t signing <"$record"
for arch in x86 x64; do
  objdump=i686-w64-mingw32-objdump
  [ $arch = x64 ] && objdump=x86_64-w64-mingw32-objdump
  for exe in installseq installplan installtrace installwait; do
    file=$stage/$arch/$exe.exe
    [ -f "$file" ] || { fail "$file is missing"; continue; }
    headers=$($objdump -p "$file")
    echo "$arch/$exe.exe: $(stat -c %s "$file") bytes, imports $(awk '/DLL Name/ {print $3}' <<<"$headers" | tr '\n' ' ')"
    # installseq and installwait run on the machine being prepared, where
    # nothing of their own is installed: Windows' own DLLs only.
    if [ $exe = installseq ] || [ $exe = installwait ]; then
      imports=$(awk '/DLL Name/ {print toupper($3)}' <<<"$headers" | sort | tr '\n' ' ')
      [ "$imports" = "ADVAPI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ] ||
        fail "$arch/$exe.exe imports $imports"
    fi
    # The Authenticode signature is the file's certificate table: the
    # security entry of the data directory.
    security=$(awk '$1 == "Entry" && $2 == "4" {print $4}' <<<"$headers")
    if [ "${signing[0]}" = signed ]; then
      [ "$security" != 00000000 ] || fail "$arch/$exe.exe is not signed"
      # The certificate given is among those the signature carries.
      work=$(mktemp -d)
      osslsigncode extract-signature -pem -in "$file" -out "$work/signature.pem" >/dev/null
      openssl pkcs7 -in "$work/signature.pem" -print_certs |
        awk -v dir="$work" '/BEGIN CERTIFICATE/ {n++} n {print > (dir "/carried" n ".pem")}'
      want=$(openssl x509 -in "${signing[1]}" -noout -fingerprint -sha256 2>/dev/null ||
             openssl x509 -inform DER -in "${signing[1]}" -noout -fingerprint -sha256)
      found=0
      for carried in "$work"/carried*.pem; do
        if [ "$(openssl x509 -in "$carried" -noout -fingerprint -sha256)" = "$want" ]; then found=1; fi
      done
      rm -rf "$work"
      [ $found = 1 ] || fail "$arch/$exe.exe is not signed by ${signing[1]}"
    else
      [ "$security" = 00000000 ] || fail "$arch/$exe.exe carries a signature, but none was asked for"
    fi
  done
done
size=$(stat -c %s "$stage/x86/installseq.exe")
[ "$size" -lt 32768 ] || fail "x86/installseq.exe is $size bytes, not under 32 KB"
exit $status
