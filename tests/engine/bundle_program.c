/* A program carrying a WiX bundle's header where Burn looks for it: the
   section ".wixburn", laid out as WiX's stub declares it
   (src/burn/stub/StubSection.cpp): magic, version, the bundle's id, the stub's
   size, the original checksum and signature, the container format and
   count, the containers' sizes. Binding a bundle fills in the id and sizes;
   the values here are such a bound bundle's, with one attached container. */
#include <stdint.h>

struct BurnSection {
    uint32_t magic;
    uint32_t version;
    uint8_t bundleId[16];
    uint32_t stubSize;
    uint32_t originalChecksum;
    uint32_t originalSignatureOffset;
    uint32_t originalSignatureSize;
    uint32_t containerFormat;
    uint32_t containerCount;
    uint32_t containerSizes[2]; /* the bootstrapper application's, then the attached one */
};

__attribute__((section(".wixburn"), used)) static const struct BurnSection burnSection = {
    0x00F14300, 2,
    {0x41, 0x63, 0x6D, 0x65, 0x42, 0x75, 0x6E, 0x64, 0x6C, 0x65, 0x54, 0x65, 0x73, 0x74, 0x30, 0x31},
    0x3000, 0, 0, 0, 1, 2, {0x2000, 0x1000}};

int main(void) { return burnSection.containerCount == 2 ? 0 : 1; }
