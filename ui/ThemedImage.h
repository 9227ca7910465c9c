#pragma once
// themedImageNamed: the picture lookup every screen uses for names it builds in
// code. A name holding "_" is a picture downloaded earlier, read from the image
// cache under exactly that name (the "savingPath" of an ImageDidLoadInfo);
// any other name is the bundle's "png" resource of that name (skin pictures
// such as "Shop分类栏 背景@2x"). Null when the file is missing or no picture.

#include <memory>
#include <string_view>

class UIImage;

std::shared_ptr<UIImage> themedImageNamed(std::string_view name);
