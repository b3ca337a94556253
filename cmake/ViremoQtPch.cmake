# viremo_qt_pch(<target>)
# Precompiles the Qt headers that nearly every unit of a widget library reads.
# The set stays small on purpose: GCC loads the whole precompiled header into
# every unit, and one built from all of QtWidgets (over 250 MB) cost each unit
# more to load than the parsing it saved.
# The widgets library compiles it once and every other widget library takes
# that copy. GCC uses it only in a unit that defines each macro it was made
# with, alike, and none that its headers test besides: the widgets library
# links no more of Qt than Core, Gui and Widgets, which every widget library
# links too, and the headers here test no other module's macro. -Winvalid-pch (CMake's default
# with a precompiled header) names any unit that could not use it.
function(viremo_qt_pch target)
  if(target STREQUAL "viremo_widgets")
    target_precompile_headers(viremo_widgets PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:<QtCore/QObject$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<QtCore/QString$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<QtGui/QPainter$<ANGLE-R>>"
      "$<$<COMPILE_LANGUAGE:CXX>:<QtWidgets/QWidget$<ANGLE-R>>")
  else()
    target_precompile_headers(${target} REUSE_FROM viremo_widgets)
  endif()
endfunction()
