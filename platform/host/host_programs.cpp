// DOS program execution on the host.
#include "platform/host/host_platform.h"

uint16_t HostPlatform::Execute(ByteView, const uint8_t*, uint16_t) { return kDosFileNotFound; }

FarAddress HostPlatform::GetInterruptVector(uint8_t number) {
  if (number == 0x2E) return memory.iret;
  return FarAddress{0, 0};
}

void HostPlatform::ExchangeVectors() {}

void HostPlatform::CallResidentInterpreter(const uint8_t*) {}
