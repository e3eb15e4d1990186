#pragma once
// Root passes every permission check, so a test of a refused read or write
// proves nothing when it runs as root, as CI does. For its lifetime this
// clears the calling thread's effective capabilities (threads it starts
// inherit that): root then meets the permission bits like any owner. The
// permitted set stays, so the destructor can raise them again.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutRootPowers {
public:
    WithoutRootPowers()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct plain[2] = {saved_[0], saved_[1]};
        plain[0].effective = plain[1].effective = 0;
        dropped_ = ::syscall(SYS_capset, &header_, plain) == 0;
    }
    ~WithoutRootPowers()
    {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutRootPowers(const WithoutRootPowers&) = delete;
    WithoutRootPowers& operator=(const WithoutRootPowers&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};
