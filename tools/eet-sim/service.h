#pragma once
// The EET checks of one request and the answer to it.

#include "answersigner.h"
#include "options.h"

#include <libxml/xmlschemas.h>

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace eetsim {

struct Reply {
    enum class Kind { Answer, Http500, Drop } kind = Kind::Answer;
    std::string body;     // SOAP answer
    int delayMs = 0;      // wait before answering
    std::string summary;  // for --verbose
};

class Service {
public:
    // Throws std::runtime_error when the schema or the log cannot be opened.
    explicit Service(const Options &options);
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    bool validatesSchema() const { return schema_ != nullptr; }

    // Safe to call from several threads at once.
    Reply handle(std::string_view requestBody);

private:
    Reply answer(std::string_view requestBody);
    std::string sign(const std::string &envelope) const;
    void logSale(const std::string &line);

    Options options_;
    xmlSchemaPtr schema_ = nullptr;
    SigningIdentity signer_;  // empty while answers go unsigned
    std::mutex logMutex_;
    std::ofstream log_;
};

// A fresh FIK of the schema's pattern.
std::string newFik();

// Local time now as yyyy-mm-ddThh:mm:ss+hh:mm.
std::string nowWithOffset();

}  // namespace eetsim
