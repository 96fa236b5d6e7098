# Which hidapi the program and ror-adadctl talk to. Linux has two backends:
# hidraw, the kernel's HID driver (the default), and libusb, for systems
# without hidraw. Windows and macOS have one backend each, which hidapi
# installs as the pkg-config module "hidapi".
option(ROR_HIDAPI_LIBUSB "Build against hidapi's libusb backend instead of the native one" OFF)
if(ROR_HIDAPI_LIBUSB)
  set(ROR_HIDAPI_MODULE hidapi-libusb)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(ROR_HIDAPI_MODULE hidapi-hidraw)
else()
  set(ROR_HIDAPI_MODULE hidapi)
endif()
message(STATUS "hidapi backend: ${ROR_HIDAPI_MODULE}")
