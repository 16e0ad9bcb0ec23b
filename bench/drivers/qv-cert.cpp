// qv-cert add [--store NAME] [--password-file FILE] TITLE FILE
// qv-cert list
// qv-cert stores
// The user's certificate stores and signing-certificate list as both programs see them.
// "add" imports FILE (PKCS#12 with the password in the password file, or a PEM or DER
// certificate) into the store (default MY) and appends an entry titled TITLE to the list in the
// registry, naming the password file for runs without a user; a title (in any case) that already
// names another certificate is refused, and the same title for the same certificate keeps its
// one entry. "list" prints one line per entry, tab-separated: index, title, store, key id in
// hex, found or missing, subject, key type and the signature method it signs with. "stores" prints the store
// names. Exit 0 when everything worked (list: every certificate found), 1 when not, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/dsig/SignatureKeys.h"
#include "platform/AbsolutePath.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fputs("usage: qv-cert add [--store NAME] [--password-file FILE] TITLE FILE\n"
               "       qv-cert list\n"
               "       qv-cert stores\n",
               stderr);
    return 2;
}

void Print(const std::u16string& text) {
    std::fputs((qv::U8(text) + "\n").c_str(), stdout);
}

int Add(int argc, char** argv) {
    std::u16string store = u"MY";
    std::u16string passwordFile;
    std::vector<std::u16string> positional;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc)
            store = qv::U16(argv[++i]);
        else if (std::strcmp(argv[i], "--password-file") == 0 && i + 1 < argc)
            passwordFile = qv::AbsolutePath(qv::U16(argv[++i]));
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return Usage();
        else
            positional.push_back(qv::U16(argv[i]));
    }
    if (positional.size() != 2)
        return Usage();
    std::u16string message;
    LSecretText password;
    if (!passwordFile.empty() && !ReadPasswordFile(passwordFile, password, message)) {
        Print(u"qv-cert: " + message);
        return 1;
    }
    std::unique_ptr<LCertificateStore> opened = OpenCertificateStore(store);
    if (!opened) {
        Print(u"qv-cert: there is no certificate store " + store);
        return 1;
    }
    LCertificateHandle imported;
    if (!opened->Import(qv::AbsolutePath(positional[1]), passwordFile.empty() ? nullptr : &password, imported,
                        message)) {
        Print(u"qv-cert: " + message);
        return 1;
    }
    LCertificatesCollection list;
    LoadCertificateList(list);
    LCertificateID entry;
    entry.m_Title = positional[0];
    entry.m_Store = imported->m_storeName;
    entry.SetKeyId(*imported);
    entry.m_Path = qv::Utf8ToUtf16(imported->m_privateKeyFile.empty() ? imported->m_certificateFile
                                                                      : imported->m_privateKeyFile);
    entry.m_PasswordFile = passwordFile;
    std::size_t index = 0;
    if (!list.AddEntry(entry, index, message)) {
        Print(u"qv-cert: " + message);
        return 1;
    }
    if (!SaveCertificateList(list)) {
        Print(u"qv-cert: unable to save the certificate list in the registry");
        return 1;
    }
    Print(u"added\t" + qv::U16(std::to_string(index)) + u"\t" + list.m_list[index].m_Title + u"\t" +
          entry.m_Store + u"\t" + entry.KeyIdHex());
    return 0;
}

int List() {
    LCertificatesCollection list;
    LoadCertificateList(list);
    bool allFound = true;
    for (std::size_t i = 0; i < list.m_list.size(); ++i) {
        const LCertificateID& entry = list.m_list[i];
        LCertificateHandle certificate = entry.GetCertificateContext();
        std::u16string line = qv::U16(std::to_string(i)) + u"\t" + entry.m_Title + u"\t" + entry.m_Store +
                              u"\t" + entry.KeyIdHex() + u"\t";
        if (!certificate) {
            allFound = false;
            Print(line + u"missing\t\t\t");
            continue;
        }
        std::int32_t hash = 0;
        std::u16string message;
        const std::u16string method = CertificateSignatureMethod(*certificate, hash, message);
        Print(line + u"found\t" + certificate->SubjectText() + u"\t" + certificate->PublicKeyTypeName() +
              u"\t" + method);
    }
    return allFound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "add")
        return Add(argc, argv);
    if (command == "list" && argc == 2)
        return List();
    if (command == "stores" && argc == 2) {
        for (const std::u16string& name : EnumCertificateStores())
            Print(name);
        return 0;
    }
    return Usage();
}
