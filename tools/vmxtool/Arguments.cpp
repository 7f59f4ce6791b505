/*
 * Sorts command words into positional words, values and flags by the names the caller declares,
 * then converts values on request. Errors come back as text, and an empty string means success.
 */
#include "tools/vmxtool/Arguments.h"

#include <charconv>

namespace vmxtool {

namespace {
// Accepts the text only if the number uses all of it: "12x", " 12", "+12" and values beyond int
// fail, while "-12" passes.
bool parseInt(const std::string &text, int &out)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}
} // namespace

std::string Arguments::parse(const std::vector<std::string> &words, const std::set<std::string> &valueOptions,
                             const std::set<std::string> &flags, Arguments &out)
{
    out = Arguments{};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        // Just a leading "--" marks an option, so "-5" or "-" is positional.
        if (word.rfind("--", 0) != 0) {
            out.positional_.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        if (flags.count(name)) {
            out.flags_.insert(name);
        } else if (valueOptions.count(name)) {
            if (i + 1 >= words.size())
                return "option " + word + " needs a value";
            // The next word is taken whatever it looks like, even one starting with "--". A
            // repeated option keeps its last value.
            out.values_[name] = words[++i];
        } else {
            return "unknown option " + word;
        }
    }
    return {};
}

std::optional<std::string> Arguments::value(const std::string &name) const
{
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::string Arguments::integer(const std::string &name, int min, int max, int fallback, int &out) const
{
    const std::optional<std::string> text = value(name);
    if (!text) {
        out = fallback;
        return {};
    }
    // A number outside the range has already been stored in out by this point, so out is
    // meaningful only when the returned error is empty.
    if (!parseInt(*text, out) || out < min || out > max)
        return "--" + name + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max)
               + ", not \"" + *text + "\"";
    return {};
}

std::string Arguments::size(const std::string &name, bool required, int &width, int &height) const
{
    const std::optional<std::string> text = value(name);
    // When the option is absent and not required, width and height keep what the caller put there,
    // which serves as the default.
    if (!text)
        return required ? "--" + name + " WxH is required" : std::string();
    const size_t x = text->find('x');
    // Splits at the first x: "1920x1080" gives 1920 and 1080, while "1920x1080x2" fails because
    // "1080x2" is not a whole number.
    if (x == std::string::npos || !parseInt(text->substr(0, x), width) || !parseInt(text->substr(x + 1), height)
        || width <= 0 || height <= 0)
        return "--" + name + " must look like 1920x1080, not \"" + *text + "\"";
    return {};
}

} // namespace vmxtool
