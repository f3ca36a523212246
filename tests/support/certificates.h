#pragma once
// Test certificates made with the openssl tool, once per test process, in a
// temporary folder of its own removed when the process ends: a test CA and a
// taxpayer certificate it issued, with the DIČ of the tests in the subject's
// CN (eet-sim compares it with dic_popl), packed as PKCS#12 twice:
//
//   legacyP12()   RC2-40 certificates, 3DES key, SHA-1 MAC: what Windows
//                 exports and older authorities hand out; loading it needs
//                 OpenSSL's legacy provider
//   currentP12()  OpenSSL 3's default (AES-256, PBKDF2, SHA-256 MAC)
//
// Both hold the same key and certificate under kPassword.
//
// The service's side has a CA of its own, as the real one does: serviceCaPem()
// issued the certificate that signs eet-sim's answers (serviceCertPem() with
// its RSA key serviceKeyPem()); the sender trusts that CA for answers.

#include "support/tempfolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testcerts {

inline const std::string kTaxpayerDic = "CZ00000019";
inline const std::string kPassword = "eet";

class Certificates {
public:
    static const Certificates &get()
    {
        static const Certificates made;
        return made;
    }

    const std::string &legacyP12() const { return legacyP12_; }
    const std::string &currentP12() const { return currentP12_; }
    const std::string &keyPem() const { return keyPem_; }    // taxpayer's key, unencrypted
    const std::string &certPem() const { return certPem_; }  // taxpayer's certificate
    const std::string &caPem() const { return caPem_; }      // the CA that issued it
    const std::string &serviceCaPem() const { return serviceCaPem_; }
    const std::string &serviceCertPem() const { return serviceCertPem_; }
    const std::string &serviceKeyPem() const { return serviceKeyPem_; }

    Certificates(const Certificates &) = delete;
    Certificates &operator=(const Certificates &) = delete;

    ~Certificates()
    {
        // A forked child that ends normally must not take the files from its parent.
        if (::getpid() != owner_)
            (void)folder_.release();
    }

private:
    Certificates() : owner_(::getpid()), folder_(std::make_unique<testsupport::TempFolder>("eet-test-certs"))
    {
        dir_ = folder_->path();
        make();
    }

    void make()
    {
        const std::string caKey = dir_ + "/ca.key", csr = dir_ + "/taxpayer.csr", ext = dir_ + "/taxpayer.ext";
        caPem_ = dir_ + "/ca.pem";
        keyPem_ = dir_ + "/taxpayer.key";
        certPem_ = dir_ + "/taxpayer.pem";
        legacyP12_ = dir_ + "/taxpayer-legacy.p12";
        currentP12_ = dir_ + "/taxpayer.p12";

        // The CA's key type does not matter to the client; EC is quick to make.
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", caKey,
                 "-out", caPem_, "-days", "3650", "-subj", "/DC=CZ/O=Pokladna tests/CN=EET CA Test", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // The protocol signs with RSA 2048.
        openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", keyPem_, "-out", csr, "-subj",
                 "/DC=CZ/CN=" + kTaxpayerDic + "/description=pravnicka osoba"});
        std::ofstream(ext) << "basicConstraints=CA:FALSE\n"
                              "keyUsage=critical,digitalSignature,nonRepudiation\n"
                              "subjectKeyIdentifier=hash\n"
                              "authorityKeyIdentifier=keyid\n";
        openssl({"x509", "-req", "-in", csr, "-CA", caPem_, "-CAkey", caKey, "-set_serial", "1", "-days", "3650",
                 "-sha256", "-extfile", ext, "-out", certPem_});
        const std::vector<std::string> pack{"pkcs12", "-export",    "-inkey",    keyPem_,
                                            "-in",    certPem_,     "-certfile", caPem_,
                                            "-name",  kTaxpayerDic, "-passout",  "pass:" + kPassword};
        std::vector<std::string> legacy = pack;
        legacy.insert(legacy.end(), {"-legacy", "-certpbe", "PBE-SHA1-RC2-40", "-keypbe", "PBE-SHA1-3DES", "-macalg",
                                     "sha1", "-out", legacyP12_});
        openssl(legacy);
        std::vector<std::string> current = pack;
        current.insert(current.end(), {"-out", currentP12_});
        openssl(current);

        const std::string serviceCaKey = dir_ + "/service-ca.key", serviceCsr = dir_ + "/service.csr";
        serviceCaPem_ = dir_ + "/service-ca.pem";
        serviceCertPem_ = dir_ + "/service.pem";
        serviceKeyPem_ = dir_ + "/service.key";
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 serviceCaKey, "-out", serviceCaPem_, "-days", "3650", "-subj",
                 "/DC=CZ/O=Pokladna tests/CN=EET service CA Test", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // Answers are signed RSA-SHA256.
        openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", serviceKeyPem_, "-out", serviceCsr, "-subj",
                 "/DC=CZ/O=Pokladna tests/CN=EET service answers"});
        openssl({"x509", "-req", "-in", serviceCsr, "-CA", serviceCaPem_, "-CAkey", serviceCaKey, "-set_serial", "2",
                 "-days", "3650", "-sha256", "-extfile", ext, "-out", serviceCertPem_});
        std::filesystem::remove(serviceCaKey);
        std::filesystem::remove(serviceCsr);
        std::filesystem::remove(caKey);
        std::filesystem::remove(csr);
        std::filesystem::remove(ext);
    }

    // Runs the openssl tool without a shell; its output goes nowhere.
    static void openssl(const std::vector<std::string> &args)
    {
        std::vector<char *> argv{const_cast<char *>("openssl")};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execvp("openssl", argv.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("openssl " + args.front() + " failed making the test certificates");
    }

    pid_t owner_;
    std::unique_ptr<testsupport::TempFolder> folder_;
    std::string dir_, caPem_, keyPem_, certPem_, legacyP12_, currentP12_;
    std::string serviceCaPem_, serviceCertPem_, serviceKeyPem_;
};

}  // namespace testcerts
