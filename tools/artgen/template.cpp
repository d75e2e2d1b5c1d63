/*
 * Expands {{...}} fields in SVG fragment text. ExpandDepth scans for fields and handles three
 * forms. A leading ">" includes another fragment, read through ReadFragment's cache and expanded
 * recursively with the same scopes. A leading "=" evaluates Arithmetic, whose names resolve
 * through Field. Any other field is a plain Field lookup. Field searches the scopes first to last,
 * then the palette, follows palette names and applies a colour modifier after a dot. cache_ and
 * filesRead_ persist across calls on one Expander.
 */
#include "tools/artgen/template.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace artgen {
namespace {

// Depth 0 is the text passed in, so up to 12 nested includes succeed; a fragment that includes
// itself fails here rather than recursing without end.
constexpr int kMaxDepth = 12;

// Accepts only "#" and six hex digits in either case: "#1A2b3c" gives 26, 43, 60.
bool ParseHex(const std::string& c, int rgb[3]) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char h = c[static_cast<std::size_t>(1 + 2 * i + k)];
      int d;
      if (h >= '0' && h <= '9')
        d = h - '0';
      else if (h >= 'a' && h <= 'f')
        d = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        d = h - 'A' + 10;
      else
        return false;
      v = v * 16 + d;
    }
    rgb[i] = v;
  }
  return true;
}

// A small arithmetic over numbers and numeric parameters: + - * / and brackets.
class Arithmetic {
 public:
  // Recursive descent: Sum handles + and -, Product handles * and /, and Unit handles brackets,
  // unary minus and words. So * binds tighter and operators group left, and "10-4-2" is 4. lookup_
  // is held by reference, so the function passed in must outlive the object.
  Arithmetic(std::string text, const std::function<bool(const std::string&, std::string&)>& lookup)
      : text_(std::move(text)), lookup_(lookup) {}
  // Fails when text remains after a whole expression: "2 3" stops after 2 and fails.
  bool Evaluate(double& out) {
    if (!Sum(out)) return false;
    Skip();
    return at_ == text_.size();
  }

 private:
  // Only spaces are skipped, not tabs or newlines.
  void Skip() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool Sum(double& v) {
    if (!Product(v)) return false;
    while (true) {
      Skip();
      if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) return true;
      const char op = text_[at_++];
      double r;
      if (!Product(r)) return false;
      v = op == '+' ? v + r : v - r;
    }
  }
  bool Product(double& v) {
    if (!Unit(v)) return false;
    while (true) {
      Skip();
      if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/')) return true;
      const char op = text_[at_++];
      double r;
      if (!Unit(r)) return false;
      // Division by zero fails the whole evaluation instead of producing infinity.
      if (op == '/' && r == 0) return false;
      v = op == '*' ? v * r : v / r;
    }
  }
  bool Unit(double& v) {
    Skip();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '(') {
      ++at_;
      if (!Sum(v)) return false;
      Skip();
      if (at_ >= text_.size() || text_[at_] != ')') return false;
      ++at_;
      return true;
    }
    if (c == '-') {
      ++at_;
      if (!Unit(v)) return false;
      v = -v;
      return true;
    }
    // A word is letters, digits, '_' and '.', so "width", "2.5" and "base.dark" are all words. A
    // word starting with a digit is parsed directly; any other goes through lookup_. The result
    // must parse as a number in full, so "4px" or "2abc" fails.
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' || text_[at_] == '.')) {
      ++at_;
    }
    if (start == at_) return false;
    const std::string word = text_.substr(start, at_ - start);
    std::string value = word;
    if (!std::isdigit(static_cast<unsigned char>(word[0])) && !lookup_(word, value)) return false;
    char* end = nullptr;
    v = std::strtod(value.c_str(), &end);
    return end && *end == '\0' && !value.empty();
  }

  const std::string text_;
  const std::function<bool(const std::string&, std::string&)>& lookup_;
  std::size_t at_ = 0;
};

// Prints three decimals, then drops trailing zeros and a bare point: 2.5 gives "2.5", 4.0 gives
// "4", and -0.0001 becomes "-0.000", then "-0" and then "0".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

// Mixes each channel linearly and rounds it: 0x20 toward white by 0.35 gives 32 + 223 * 0.35 =
// 110.05, so 0x6e. Either input that is not "#rrggbb" returns colour unchanged.
std::string MixColour(const std::string& colour, const std::string& toward, double amount) {
  int a[3], b[3];
  if (!ParseHex(colour, a) || !ParseHex(toward, b)) return colour;
  char out[8];
  int m[3];
  for (int i = 0; i < 3; ++i) m[i] = static_cast<int>(std::lround(a[i] + (b[i] - a[i]) * amount));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", m[0], m[1], m[2]);
  return out;
}

// Cached by path as written, relative to the folder. Only a successful read is cached and recorded
// in filesRead_, so a failed path is tried again on the next call.
bool Expander::ReadFragment(const std::string& path, std::string& text, std::string& error) {
  auto hit = cache_.find(path);
  if (hit != cache_.end()) {
    text = hit->second;
    return true;
  }
  std::ifstream in(folder_ + "/" + path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  cache_[path] = text;
  filesRead_.insert(path);
  return true;
}

// Splits at the first dot, so "base.light" gives key base and modifier light, while "a.b.c" gives
// the modifier "b.c", which matches no modifier and fails. The first scope holding the key wins,
// and the palette is searched last.
bool Expander::Field(const std::string& name, const std::vector<const Params*>& scopes, std::string& value) {
  std::string key = name, modifier;
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    key = name.substr(0, dot);
    modifier = name.substr(dot + 1);
  }
  bool found = false;
  for (const Params* scope : scopes) {
    auto it = scope->find(key);
    if (it != scope->end()) {
      value = it->second;
      found = true;
      break;
    }
  }
  if (!found) {
    auto it = palette_.find(key);
    if (it == palette_.end()) return false;
    value = it->second;
  }
  // A parameter may name a colour of the palette.
  for (int hops = 0; hops < 4; ++hops) {
    // Palette names are followed at most four times, so a chain of names resolves while a cycle
    // stops.
    auto it = palette_.find(value);
    if (it == palette_.end()) break;
    value = it->second;
  }
  if (modifier.empty()) return true;
  static const struct {
    const char* name;
    const char* toward;
    double amount;
  } kMods[] = {{"light", "#ffffff", 0.35},
               {"pale", "#ffffff", 0.65},
               {"dark", "#000000", 0.35},
               {"deep", "#000000", 0.62}};
  // An unknown modifier fails the lookup, while a known one on a value that is not "#rrggbb"
  // leaves that value unchanged.
  for (const auto& m : kMods) {
    if (modifier == m.name) {
      value = MixColour(value, m.toward, m.amount);
      return true;
    }
  }
  return false;
}

bool Expander::Expand(const std::string& text, const std::vector<const Params*>& scopes, std::string& out,
                      std::string& error) {
  return ExpandDepth(text, scopes, 0, out, error);
}

bool Expander::ExpandFile(const std::string& path, const std::vector<const Params*>& scopes, std::string& out,
                          std::string& error) {
  std::string text;
  if (!ReadFragment(path, text, error)) return false;
  if (!ExpandDepth(text, scopes, 0, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool Expander::ExpandDepth(const std::string& text, const std::vector<const Params*>& scopes, int depth,
                           std::string& out, std::string& error) {
  if (depth > kMaxDepth) {
    error = "fragments include each other too deeply";
    return false;
  }
  // out is cleared, and each include expands into its own string before being appended.
  out.clear();
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("{{", at);
    if (open == std::string::npos) {
      out.append(text, at, std::string::npos);
      return true;
    }
    // A field ends at the first "}}" after its "{{"; an unclosed "{{" fails, while a stray "}}"
    // outside a field is copied through.
    const std::size_t close = text.find("}}", open + 2);
    if (close == std::string::npos) {
      error = "a field is not closed";
      return false;
    }
    out.append(text, at, open - at);
    std::string name = text.substr(open + 2, close - open - 2);
    at = close + 2;
    if (!name.empty() && name[0] == '>') {
      std::string path = name.substr(1);
      std::string named;
      // When the text after ">" resolves as a field, its value is the path; otherwise the text
      // itself is the path, and an empty result includes nothing.
      if (Field(path, scopes, named)) path = named;
      if (path.empty()) continue;  // an empty part
      std::string fragment, expanded;
      if (!ReadFragment(path, fragment, error)) return false;
      if (!ExpandDepth(fragment, scopes, depth + 1, expanded, error)) {
        // Errors gain the path of each enclosing include, outermost first.
        error = path + ": " + error;
        return false;
      }
      out += expanded;
      continue;
    }
    std::string value;
    if (!name.empty() && name[0] == '=') {
      const std::function<bool(const std::string&, std::string&)> lookup =
          [&](const std::string& key, std::string& v) { return Field(key, scopes, v); };
      double result = 0;
      Arithmetic arithmetic(name.substr(1), lookup);
      if (!arithmetic.Evaluate(result)) {
        error = "cannot work out " + name;
        return false;
      }
      out += Number(result);
      continue;
    }
    if (!Field(name, scopes, value)) {
      error = "nothing is named " + name;
      return false;
    }
    out += value;
  }
}

}  // namespace artgen
