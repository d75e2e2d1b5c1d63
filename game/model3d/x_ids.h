#pragma once
// The template ids the scene tells its objects apart by.
#include "platform/xfile/x_file.h"

namespace xids {

const plat::xfile::Guid& Frame();
const plat::xfile::Guid& Mesh();
const plat::xfile::Guid& FrameTransformMatrix();
const plat::xfile::Guid& AnimationSet();
const plat::xfile::Guid& Animation();
const plat::xfile::Guid& AnimationKey();

// The scene's text for a file it cannot take: missing, unreadable, or holding more than
// its size allows the scene to make of it.
inline constexpr const char* kFileRefused =
    "列挙オブジェクトの作成に失敗\nファイルがないか無効な可能性があります。";

// Names are kept to 255 bytes and a terminating 0.
void CopyName(char (&to)[256], const char* from);

}  // namespace xids
