# viremo_qt_pch(<target>)
# Precompiles the Qt headers that nearly every unit of a widget library reads.
# The set stays small on purpose: GCC loads the whole precompiled header into
# every unit, and one built from all of QtWidgets (over 250 MB) cost each unit
# more to load than the parsing it saved.
function(viremo_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<QtCore/QObject$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<QtCore/QString$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<QtGui/QPainter$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<QtWidgets/QWidget$<ANGLE-R>>")
endfunction()
