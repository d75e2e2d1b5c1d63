#pragma once
// The art sources are SVG fragments with {{...}} fields:
//   {{name}}        a parameter of the image, or a colour of the palette;
//   {{name.light}}  that colour mixed toward white (also .pale), or black (.dark, .deep);
//   {{=width-4}}    arithmetic over numbers and numeric parameters;
//   {{>file}}       another fragment, by path below the art folder, or by a parameter naming one.
// A parameter whose value names a palette colour stands for that colour.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace artgen {

using Params = std::map<std::string, std::string>;

class Expander {
 public:
  Expander(std::string artFolder, Params palette)
      : folder_(std::move(artFolder)), palette_(std::move(palette)) {}

  // Expands `text` with the parameter scopes searched first to last. False with a
  // message when a field names nothing or a fragment cannot be read.
  bool Expand(const std::string& text, const std::vector<const Params*>& scopes, std::string& out,
              std::string& error);
  // The fragment file itself, expanded.
  bool ExpandFile(const std::string& path, const std::vector<const Params*>& scopes, std::string& out,
                  std::string& error);

  const Params& Palette() const { return palette_; }
  const std::string& Folder() const { return folder_; }
  // Every fragment file read so far, by path below the art folder.
  const std::set<std::string>& FilesRead() const { return filesRead_; }

 private:
  bool ExpandDepth(const std::string& text, const std::vector<const Params*>& scopes, int depth,
                   std::string& out, std::string& error);
  bool Field(const std::string& name, const std::vector<const Params*>& scopes, std::string& value);
  bool ReadFragment(const std::string& path, std::string& text, std::string& error);

  std::string folder_;
  Params palette_;
  std::map<std::string, std::string> cache_;
  std::set<std::string> filesRead_;
};

// "#rrggbb" mixed toward `toward` ("#ffffff" or "#000000") by amount 0..1.
std::string MixColour(const std::string& colour, const std::string& toward, double amount);

}  // namespace artgen
