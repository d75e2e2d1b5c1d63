#pragma once
// The grammar over the tokens of any encoding: template declarations and data objects.
#include <string>

#include "platform/xfile/x_file.h"
#include "platform/xfile/x_token.h"

namespace plat::xfile {

// Template declarations only, added to `templates`.
bool ParseTemplates(Lexer& lexer, TemplateSet& templates, std::string* error);
// A whole file's templates and objects; declared templates go into `templates`.
bool ParseFile(Lexer& lexer, TemplateSet& templates, Document* doc, std::string* error);

}  // namespace plat::xfile
