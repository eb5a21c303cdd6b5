#pragma once
// The one error of the import: bad input or a file that cannot be written. what() names the file
// and says why, as one line a player can act on.
#include <stdexcept>
#include <string>

namespace importer {

class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace importer
