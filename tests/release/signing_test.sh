#!/usr/bin/env bash
# Signing as a builder turns it on: INSTALLSEQ_SIGN_CERT, INSTALLSEQ_SIGN_KEY
# and INSTALLSEQ_SIGN_PASS_FILE in the environment, with a certificate made
# here (a throwaway CA and a code-signing certificate it issued, whose key has
# a password). The release's staging step signs every executable of both
# builds; each then verifies against the CA, carries no timestamp (none was
# given), fails to verify once a byte of it changes, or against another CA,
# and is the unsigned build again once its signature is removed. Half a
# configuration (a certificate without a key) is refused.
#   signing_test.sh SOURCE_DIR RELEASE_BUILD_DIR
set -euo pipefail
source_dir=$1 release_build=$2
work=$(mktemp -d /tmp/installseq-signing-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }
quiet() { "$@" >"$work/quiet.log" 2>&1 || { cat "$work/quiet.log"; return 1; }; }

# ca NAME: a self-signed certificate authority.
ca() {
  quiet openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$1.key" -out "$1.pem" \
    -subj "/CN=$1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
}
ca "Throwaway Test CA"
ca "Another Test CA"
echo "a signing password" >password.txt
quiet openssl req -newkey rsa:2048 -passout file:password.txt -keyout signer.key -out signer.csr \
  -subj "/CN=installseq test signer"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
quiet openssl x509 -req -in signer.csr -CA "Throwaway Test CA.pem" -CAkey "Throwaway Test CA.key" \
  -CAcreateserial -days 2 -extfile signer.ext -out signer.pem

stage() {
  cmake -DBUILD_ROOT="$release_build" -DSTAGE="$work/stage" -DRECORD="$work/record.txt" \
        "-DEXECUTABLES=installseq;installplan;installtrace" "-DBUILDS=x86;x64" \
        -P "$source_dir/release/stage.cmake"
}

if INSTALLSEQ_SIGN_CERT=$work/signer.pem stage >half.log 2>&1; then
  fail "a certificate without a key was taken"
fi
grep -q "needs both" half.log || fail "no clear error for a certificate without a key: $(cat half.log)"

INSTALLSEQ_SIGN_CERT=$work/signer.pem INSTALLSEQ_SIGN_KEY=$work/signer.key \
INSTALLSEQ_SIGN_PASS_FILE=$work/password.txt quiet stage
[ "$(head -1 record.txt)" = signed ] || fail "the staging step did not record the signing"

verify() { osslsigncode verify -CAfile "$2" -in "$1" >verify.log 2>&1; }
for arch in x86 x64; do
  for exe in installseq installplan installtrace; do
    signed=stage/$arch/$exe.exe
    if verify "$signed" "Throwaway Test CA.pem"; then
      grep -q "Timestamp is not available" verify.log || fail "$arch/$exe.exe has a timestamp nobody asked for"
    else
      fail "$arch/$exe.exe does not verify: $(cat verify.log)"
    fi
  done
done

signed=stage/x86/installseq.exe
# The signature is all that signing adds.
quiet osslsigncode remove-signature -in "$signed" -out unsigned-again.exe
cmp -s unsigned-again.exe "$release_build/windows-x86/installseq.exe" ||
  fail "without its signature, the signed executable is not the unsigned build"
verify "$release_build/windows-x86/installseq.exe" "Throwaway Test CA.pem" &&
  fail "the unsigned executable verifies"
verify "$signed" "Another Test CA.pem" && fail "the signature verifies against a CA that did not issue it"
cp "$signed" changed.exe
# One byte of code, well inside the signed part.
printf '\x90' | dd of=changed.exe bs=1 seek=$((0x600)) conv=notrunc status=none
cmp -s "$signed" changed.exe && fail "the byte did not change"
if verify changed.exe "Throwaway Test CA.pem"; then
  fail "a changed byte still verifies"
else
  grep -q MISMATCH verify.log || fail "a changed byte fails for another reason: $(cat verify.log)"
fi
[ $status = 0 ] && echo "six executables signed and verified; changed, unsigned and foreign ones refused"
exit $status
