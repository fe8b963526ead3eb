// An input/output failure: it ends the command, and the window reports its text.
#pragma once

#include <exception>
#include <string>

namespace novenar::files {

class IoError final : public std::exception {
public:
    explicit IoError(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

private:
    std::string Message;
};

}  // namespace novenar::files
