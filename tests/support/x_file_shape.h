#pragma once
// An X-file document flattened for comparison: every object depth first as its template,
// name and child count, every reference by the name of what it reaches, and every value
// of the objects' data in order (strings by their text, numbers by their bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/xfile/x_file.h"

namespace kvrtest {

struct XValue {
  plat::xfile::Primitive type;
  std::string bytes;
  bool operator==(const XValue&) const = default;
};

struct XShape {
  std::vector<std::string> objects;
  std::vector<XValue> values;
};

inline void Flatten(const plat::xfile::DataObject& o, XShape& out) {
  using plat::xfile::Primitive;
  out.objects.push_back(o.GetTemplate().name + " " + o.GetName() + " " +
                        std::to_string(o.GetChildren().size()));
  EXPECT_TRUE(plat::xfile::VisitValues(o, [&](Primitive p, const std::uint8_t* b) {
    if (p == Primitive::String) {
      const char* s;
      std::memcpy(&s, b, sizeof s);
      out.values.push_back({p, s});
    } else {
      out.values.push_back({p, std::string(reinterpret_cast<const char*>(b), plat::xfile::PrimitiveSize(p))});
    }
  })) << o.GetTemplate().name;
  for (const plat::xfile::Child& c : o.GetChildren()) {
    if (c.reference) {
      out.objects.push_back("-> " + (c.object ? c.object->GetName() : std::string("?")));
    } else {
      Flatten(*c.object, out);
    }
  }
}

inline XShape Flatten(const plat::xfile::Document& doc) {
  XShape out;
  for (const auto& o : doc.Objects()) Flatten(*o, out);
  return out;
}

}  // namespace kvrtest
