#pragma once
// Pictures of the log console: PNG files of the content folders decoded into textures, shared
// through the engine's asset cache under their resource path (the name the interface draws them by).
#include <memory>
#include <string>

#include "platform/resources/resources.h"
#include "platform/ui/texture.h"

class VoxLogger;

// The picture `path` ("Image/checkbox_true": the file "Image/checkbox_true.png"), decoded as RGBA at
// the file's own size. Null when it is missing or cannot be decoded; that is logged as a warning.
std::shared_ptr<const platform::Texture> load_console_picture(platform::Resources& resources,
                                                              const std::string& path,
                                                              const VoxLogger& logger);
