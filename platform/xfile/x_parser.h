#pragma once
// The grammar over the tokens of any encoding: template declarations and data objects.
#include <cstddef>
#include <string>

#include "platform/xfile/x_file.h"
#include "platform/xfile/x_token.h"

namespace plat::xfile {

// Template declarations only, added to `templates`.
[[nodiscard]] bool ParseTemplates(Lexer& lexer, TemplateSet& templates, std::string* error);
// A whole file's templates and objects; declared templates go into `templates`. `packed`
// is the size the body took in the file, which its budget grows with. The steps taken
// and the bytes held are added to `cost` when it is given; `memory` is how the budget's
// memory grows.
[[nodiscard]] bool ParseFile(Lexer& lexer, std::size_t packed, TemplateSet& templates, Document* doc,
                             std::string* error, ReadCost* cost, MemoryRule memory);

}  // namespace plat::xfile
