// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/block_devices.h"
#include "platform/files.h"
#include "support/fixture.h"

using namespace bramwick;

// A /sys of the test's own: each disk where its bus puts it, linked from class/block as the
// kernel links it.
TEST(BlockDevices, APluggedInDeviceIsOneMarkedRemovableOrOnAUsbOrCardBus) {
    const std::string sys = test::makeTemporaryFolder("sys");
    test::makeFolder(sys + "/class/block");
    auto device = [&](const std::string& place, const std::string& disk,
                      const std::string& partition, const char* removable) {
        const std::string folder = sys + "/devices/" + place + "/block/" + disk;
        test::makeFolder(folder);
        EXPECT_FALSE(Files::writeAtomically(folder + "/removable", std::string(removable) + "\n"));
        test::makeLink("../../devices/" + place + "/block/" + disk, sys + "/class/block/" + disk);
        if (partition.empty()) return;
        test::makeFolder(folder + "/" + partition);
        test::makeFile(folder + "/" + partition + "/partition", 1, '1');
        test::makeLink("../../devices/" + place + "/block/" + disk + "/" + partition,
                       sys + "/class/block/" + partition);
    };
    device("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda", "sda2", "0");
    device("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", "sdb1",
           "0");
    device("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", "sdd", "", "1");
    device("pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", "sde", "sde1", "1");
    device("pci0000:00/0000:00:1a.0/mmc_host/mmc0/mmc0:0001", "mmcblk0", "mmcblk0p1", "0");

    const std::vector<std::pair<std::string, bool>> cases{
        {"/dev/sda2", false},      // the system's own disk
        {"/dev/sdb1", true},       // an external drive that says it is fixed, on USB
        {"/dev/sdd", true},        // a whole disk marked removable
        {"/dev/sde1", true},       // a partition of one
        {"/dev/mmcblk0p1", true},  // a memory card
        {"/dev/sdz1", false},      // no such device
        {"tmpfs", false},          // no device at all
        {"server:/export", false}, // a network share
        {"/dev/", false},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(BlockDevices::pluggedIn(source, sys), expected) << source;
    test::removeTree(sys);
}
