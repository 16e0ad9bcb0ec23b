/*
 * Checks that the signature method table, once filled, holds twelve method URIs in rows of four
 * hashes for each key algorithm, and that GetSignatureMethod picks the same entries.
 */
#include <gtest/gtest.h>

#include "app/core/SignatureMethodTable.h"

namespace {

TEST(SignatureMethodTable, HoldsTheTwelveMethodsByAlgorithmAndHash) {
    // The table is filled here, before any of its entries is read.
    FillSignatureMethodTable();
    const std::u16string expected[12] = {
        u"http://www.w3.org/2000/09/xmldsig#rsa-sha1",
        u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
        u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384",
        u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
        u"http://www.w3.org/2000/09/xmldsig#dsa-sha1",
        u"http://www.w3.org/2009/xmldsig11#dsa-sha256",
        u"http://www.w3.org/2009/xmldsig11#dsa-sha256",
        u"http://www.w3.org/2009/xmldsig11#dsa-sha256",
        u"http://www.w3.org/2000/09/xmldsig#hmac-sha1",
        u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha256",
        u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha384",
        u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha512",
    };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(SignatureMethodTable[i], expected[i]) << "entry " << i;
    // HMAC with SHA384 lands on entry 10, the start of the third row of four (8) plus the third
    // hash (2); DSA with SHA1 lands on 4 plus 0.
    EXPECT_EQ(GetSignatureMethod(LSignatureKeyAlgorithm::HMAC, LSignatureHash::SHA384), expected[10]);
    EXPECT_EQ(GetSignatureMethod(LSignatureKeyAlgorithm::DSA, LSignatureHash::SHA1), expected[4]);
}

} // namespace
