// The magnetic line printed at the foot of a Brazilian cheque (CMC-7), as a cheque reader returns it.
// The line carries 30 digits in three fields: bank, branch and a check digit (8); clearing code,
// cheque number and cheque type (10); check digit, account and check digit (12). Readers mark the
// field boundaries with symbols of their own, so everything that is not a digit is taken as a
// separator.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace perif {

class EPerifCMC7 : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPerifCMC7 {
public:
    const std::string& CMC7() const { return FCMC7; }
    // The line is 8-bit text as the reader sent it. Raises EPerifCMC7 "CMC7 inválido: " + the line
    // when it does not hold exactly 30 digits (an empty read, a line cut short, a character the
    // reader could not make out); the fields then keep what they held.
    void SetCMC7(std::string_view ALinha);
    // The bank number, three digits ("001").
    const std::string& Banco() const { return FBanco; }

private:
    std::string FCMC7;
    std::string FBanco;
};

}  // namespace perif
