# SPDX-License-Identifier: GPL-3.0-or-later
# Takes every picture out of a Windows icon into hicolor folders:
#   cmake -DICOTOOL=… -DICON=file.ico -DNAME=name -DOUTPUT=dir -P ExtractIcons.cmake
# gives dir/WxH/name.png. icotool picks sizes wrongly in an icon that holds a
# PNG picture, so all are taken out and then named by their size.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/all)
execute_process(COMMAND ${ICOTOOL} --extract --output=${OUTPUT}/all ${ICON} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB pictures ${OUTPUT}/all/*.png)
foreach(picture IN LISTS pictures)
  string(REGEX MATCH "_([0-9]+x[0-9]+)x[0-9]+\\.png$" size ${picture})
  file(MAKE_DIRECTORY ${OUTPUT}/${CMAKE_MATCH_1})
  file(RENAME ${picture} ${OUTPUT}/${CMAKE_MATCH_1}/${NAME}.png)
endforeach()
file(REMOVE_RECURSE ${OUTPUT}/all)
