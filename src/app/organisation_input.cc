#include "app/organisation_input.h"

namespace orglist {
namespace {

std::unique_ptr<ConvertingSource> converter_for(ByteSource& file, InputEncoding encoding) {
  if (encoding == InputEncoding::kBig5) return nullptr;
  return std::make_unique<ConvertingSource>(file, encoding);
}

}  // namespace

OrganisationInput::OrganisationInput(ByteSource& file, InputEncoding encoding)
    : converter_(converter_for(file, encoding)),
      reader_(converter_ != nullptr ? static_cast<ByteSource*>(converter_.get()) : &file) {}

}  // namespace orglist
