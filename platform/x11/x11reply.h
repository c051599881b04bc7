#pragma once

#include <cstdlib>
#include <memory>

namespace platform {

// Owns a reply (or event) xcb hands out, which is freed with free().
struct X11ReplyDeleter
{
    void operator()(void *reply) const { std::free(reply); }
};

template<typename Reply>
using X11Reply = std::unique_ptr<Reply, X11ReplyDeleter>;

template<typename Reply>
X11Reply<Reply> x11Reply(Reply *reply)
{
    return X11Reply<Reply>(reply);
}

} // namespace platform
