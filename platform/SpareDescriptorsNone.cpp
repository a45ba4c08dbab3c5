#include "platform/SpareDescriptors.h"

// On systems where descriptors are not a small per-process number, none are
// held in reserve.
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
