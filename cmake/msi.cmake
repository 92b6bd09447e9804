# The per-user Windows Installer package, k10-VERSION-win64.msi or -win32.msi:
#   cmake --build build-win64 --target msi
# wixl builds it from packaging/k10.wxs and the files the zip carries, staged
# by the install rules with k10.exe stripped (Debian's wixl and msitools).
find_program(K10_WIXL wixl)
find_program(K10_MSIBUILD msibuild)
# The Command Prompt of the package's Windows: on 64-bit Windows, Windows
# Installer's SystemFolder is the 32-bit one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(k10_msi_arch x64)
  set(k10_msi_system_folder System64Folder)
else()
  set(k10_msi_arch x86)
  set(k10_msi_system_folder SystemFolder)
endif()
set(k10_msi "${CMAKE_BINARY_DIR}/k10-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}.msi")
set(k10_msi_stage "${CMAKE_BINARY_DIR}/msi-stage")
# The same for every version and both builds, for ever: Windows Installer
# knows k10's packages by it, and each replaces the one installed.
set(k10_upgrade_code "DBF44F22-461E-4FE0-84F3-BD3A675C7235")
# One product code for each version and Windows, the same for every build of
# it, so that `msiexec /x` with any package of the installed version removes
# it: a name-based UUID (SHA-1) of both in the upgrade code's namespace.
string(UUID k10_product_code NAMESPACE ${k10_upgrade_code}
       NAME "k10 ${PROJECT_VERSION} ${CPACK_SYSTEM_NAME}" TYPE SHA1 UPPER)
# wixl finds its files from the folder it runs in.
file(RELATIVE_PATH k10_msi_icon "${CMAKE_BINARY_DIR}" "${K10_ICON}")
list(TRANSFORM K10_WINDOWS_GUIDES PREPEND "${CMAKE_SOURCE_DIR}/docs/" OUTPUT_VARIABLE k10_msi_guides)

if(K10_WIXL AND K10_MSIBUILD)
  add_custom_command(OUTPUT "${k10_msi}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${k10_msi_stage}" "${k10_msi}"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${k10_msi_stage}" --strip
    COMMAND "${K10_WIXL}" --arch ${k10_msi_arch} -D Version=${PROJECT_VERSION}
            -D ProductCode={${k10_product_code}} -D UpgradeCode={${k10_upgrade_code}}
            -D "Publisher=${CPACK_PACKAGE_VENDOR}" -D "IconFile=${k10_msi_icon}"
            -D SystemFolder=${k10_msi_system_folder} -D StageDir=msi-stage
            -o "${k10_msi}" "${CMAKE_SOURCE_DIR}/packaging/k10.wxs"
    # Replaces an installed k10 of this very version for the other Windows,
    # whose product code is its own: wixl cannot make the upper bound
    # inclusive (769: migrate the features, both bounds inclusive).
    COMMAND "${K10_MSIBUILD}" "${k10_msi}"
            -q "DELETE FROM Upgrade WHERE ActionProperty = 'K10_REPLACED'"
            -q "INSERT INTO Upgrade (UpgradeCode, VersionMin, VersionMax, Attributes, ActionProperty) VALUES ('{${k10_upgrade_code}}', '0.0.0', '${PROJECT_VERSION}', 769, 'K10_REPLACED')"
    # The program folder at the end of the user's PATH, taken off it again
    # when k10 is uninstalled, as wixl has no element for it ("=": set on
    # install, "-": removed on uninstall, no "*": the user's own; "[~];":
    # after what the PATH already holds).
    COMMAND "${K10_MSIBUILD}" "${k10_msi}"
            -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
            -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('UserPath', '=-Path', '[~];[INSTALLFOLDER]', 'Program')"
            -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
            -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
    DEPENDS k10 "${CMAKE_SOURCE_DIR}/packaging/k10.wxs" "${CMAKE_SOURCE_DIR}/README.md" "${K10_ICON}"
            "${K10_UTF8PROC_SOURCE}/LICENSE.md" ${k10_msi_guides}
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Building the installer ${k10_msi}"
    VERBATIM)
  add_custom_target(msi DEPENDS "${k10_msi}")
else()
  add_custom_target(msi
    COMMAND "${CMAKE_COMMAND}" -E echo "wixl or msibuild was not found: apt-get install wixl msitools"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
endif()
