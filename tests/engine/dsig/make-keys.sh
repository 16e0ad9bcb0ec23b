#!/bin/sh
# Makes the keys and certificates of the signature tests with openssl, into the folder named:
# a CA (RSA, with a subject key identifier), signers under it (RSA without a key identifier, EC
# and DSA with one), PKCS#12 files of each (one in the legacy RC2/3DES form), files holding a
# key in the clear, and for each certificate the key identifier as openssl computes it.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.pem ./*.key ./*.p12 ./*.keyid ./*.csr ./*.ext stamp

ossl() { openssl "$@" 2>/dev/null; }

ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ca.key
ossl req -x509 -new -key ca.key -subj "/O=Quorvin Tests/CN=Test CA" -days 3650 -sha256 -out ca.pem

printf 'subjectKeyIdentifier=hash\nbasicConstraints=CA:FALSE\n' > leaf.ext

# RSA under the CA without extensions: no subject key identifier; a serial above 64 bits.
ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key
ossl req -new -key rsa.key -subj "/O=Quorvin Tests/CN=RSA signer" -out rsa.csr
ossl x509 -req -in rsa.csr -CA ca.pem -CAkey ca.key -set_serial 0x1234567890ABCDEF01 -days 3650 -sha256 -out rsa.pem

ossl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key
ossl req -new -utf8 -key ec.key -subj "/O=Quorvin Tests/CN=Élodie EC signer" -out ec.csr
ossl x509 -req -in ec.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 3650 -sha256 -extfile leaf.ext -out ec.pem

# The signature library reads DSA signatures of 160-bit q only (DSA-1024).
ossl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 -out dsa-param.pem
ossl genpkey -paramfile dsa-param.pem -out dsa.key
ossl req -new -key dsa.key -subj "/O=Quorvin Tests/CN=DSA signer" -out dsa.csr
ossl x509 -req -in dsa.csr -CA ca.pem -CAkey ca.key -set_serial 8 -days 3650 -sha256 -extfile leaf.ext -out dsa.pem

# The RSA key again, under a certificate signed with MD5.
ossl x509 -req -in rsa.csr -CA ca.pem -CAkey ca.key -set_serial 9 -days 3650 -md5 -out rsa-md5.pem

# A DSA key with a 256-bit q, which the signature library cannot use.
ossl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa2048-param.pem
ossl genpkey -paramfile dsa2048-param.pem -out dsa2048.key

for k in rsa ec dsa; do
    ossl pkcs12 -export -inkey $k.key -in $k.pem -name "$k signer" -passout pass:$k-secret -out $k.p12
done
# Old tools' form: RC2 and 3DES.
ossl pkcs12 -export -legacy -inkey rsa.key -in rsa.pem -passout pass:legacy-secret -out legacy.p12
# The same key and certificate as rsa.p12, under the same password, in the old form.
ossl pkcs12 -export -legacy -inkey rsa.key -in rsa.pem -name "rsa signer" -passout pass:rsa-secret -out rsa-legacy.p12
# A key in the clear, in PKCS#12 and in PEM; and an encrypted PEM key with its certificate.
ossl pkcs12 -export -keypbe NONE -certpbe NONE -inkey rsa.key -in rsa.pem -passout pass:plain -out plain.p12
cat rsa.pem rsa.key > plain-key.pem
ossl pkey -in ec.key -aes256 -passout pass:pem-secret -out ec-enc.key
cat ec.pem ec-enc.key > ec-enc.pem

# Key identifiers as openssl sees them: the extension, else SHA-1 of the DER public key info.
for c in ca rsa ec dsa; do
    ski=$(openssl x509 -in $c.pem -noout -ext subjectKeyIdentifier 2>/dev/null | sed -n 2p | tr -d ' :')
    if [ -z "$ski" ]; then
        ski=$(openssl x509 -in $c.pem -noout -pubkey | openssl pkey -pubin -outform DER | openssl dgst -sha1 -r | cut -d' ' -f1)
    fi
    echo "$ski" | tr a-f A-F > $c.keyid
done
rm -f ./*.csr dsa-param.pem dsa2048-param.pem
touch stamp
