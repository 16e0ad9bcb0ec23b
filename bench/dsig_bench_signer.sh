# Sourced by the signature bench scripts, with $work (their temporary folder) and $cert (qv-cert)
# set: makes a signer ($work/key.pem, $work/cert.pem: RSA 2048, SHA-256), adds it to the user's
# store under the title "Bench" (found as certificate_name="bench") and writes the verification
# task $work/verify.xml that names it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -subj "/CN=Bench signer" -days 30 \
    -sha256 -out "$work/cert.pem" 2>/dev/null
printf 'bench-secret\n' > "$work/pass" && chmod 600 "$work/pass"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:bench-secret \
    -out "$work/signer.p12" 2>/dev/null
"$cert" add --password-file "$work/pass" "Bench" "$work/signer.p12" > /dev/null
cat > "$work/verify.xml" <<'XML'
<task type="dsigverify"><parameters certificate_name="bench"/></task>
XML
