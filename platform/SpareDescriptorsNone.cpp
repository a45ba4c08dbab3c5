#include "platform/SpareDescriptors.h"

// Where descriptors are not a small per-process number, none are held back.
namespace qv
{

SpareDescriptors::SpareDescriptors(int)
{
}

SpareDescriptors::~SpareDescriptors() = default;

void SpareDescriptors::release()
{
}

} // namespace qv
