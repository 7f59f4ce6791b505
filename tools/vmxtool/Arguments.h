#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vmxtool {

// Command-line words after the command name: positional words, "--name value" options and
// "--flag" switches. Anything not declared is an error, so typos never pass silently.
class Arguments {
public:
    // Empty error on success.
    static std::string parse(const std::vector<std::string> &words, const std::set<std::string> &valueOptions,
                             const std::set<std::string> &flags, Arguments &out);

    const std::vector<std::string> &positional() const { return positional_; }
    bool flag(const std::string &name) const { return flags_.count(name) != 0; }
    std::optional<std::string> value(const std::string &name) const;

    // Integer option within [min, max]; `fallback` when absent. Empty error on success.
    std::string integer(const std::string &name, int min, int max, int fallback, int &out) const;
    // "WxH" option; `required` makes its absence an error. Empty error on success.
    std::string size(const std::string &name, bool required, int &width, int &height) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

} // namespace vmxtool
