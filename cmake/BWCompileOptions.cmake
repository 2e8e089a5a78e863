# Warnings as errors on our own code; sanitizers on request.
add_library(bw_compile_options INTERFACE)
target_compile_options(bw_compile_options INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(bw_compile_options INTERFACE
  QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(BW_SANITIZE)
  target_compile_options(bw_compile_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(bw_compile_options INTERFACE -fsanitize=address,undefined)
endif()
