#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace vanto::testing {

/// A C++ locale whose decimal separator is a comma and whose thousands are grouped.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/// Installs a comma locale for C and C++ (LC_NUMERIC of a German locale when the machine has
/// one, and always a C++ global locale with a comma) and puts both back afterwards.
class CommaLocale {
public:
    CommaLocale() : previousGlobal_(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name)) break;
        }
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        std::locale::global(previousGlobal_);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::locale previousGlobal_;
};

}  // namespace vanto::testing
