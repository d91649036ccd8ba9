# Finds OpenCV's headers and the libraries of the requested modules, giving one imported target
# OpenCV::<module> each:
#   find_package(OpenCV REQUIRED COMPONENTS core imgproc features2d calib3d)
# Debian ships OpenCV's own CMake package only in libopencv-dev, which pulls in every module
# (VTK and MPI among their dependencies); the per-module -dev packages have the headers and
# libraries but no CMake package, so they are found here directly.
include(FindPackageHandleStandardArgs)

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(OpenCV_LIBS)
foreach(module IN LISTS OpenCV_FIND_COMPONENTS)
    find_library(OpenCV_${module}_LIBRARY opencv_${module})
    if(OpenCV_${module}_LIBRARY AND OpenCV_INCLUDE_DIR)
        set(OpenCV_${module}_FOUND TRUE)
        if(NOT TARGET OpenCV::${module})
            add_library(OpenCV::${module} UNKNOWN IMPORTED)
            set_target_properties(OpenCV::${module} PROPERTIES
                IMPORTED_LOCATION "${OpenCV_${module}_LIBRARY}"
                INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}")
        endif()
        list(APPEND OpenCV_LIBS OpenCV::${module})
    endif()
    mark_as_advanced(OpenCV_${module}_LIBRARY)
endforeach()
mark_as_advanced(OpenCV_INCLUDE_DIR)

find_package_handle_standard_args(OpenCV REQUIRED_VARS OpenCV_INCLUDE_DIR HANDLE_COMPONENTS)
