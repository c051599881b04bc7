#include <linux/netlink.h>
#include <sys/ioctl.h>
