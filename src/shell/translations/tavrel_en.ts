<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BatchFeedback</name>
    <message>
        <source>
文件：%1</source>
        <translation>
File: %1</translation>
    </message>
    <message>
        <source>
应为 %1 X %2 像素的 24 位或 32 位 BMP 图片</source>
        <translation>
Expected: a 24-bit or 32-bit BMP picture of %1 X %2 pixels</translation>
    </message>
    <message>
        <source>批量导出结束：导出 %1 帧，失败 %2 帧。</source>
        <translation>Batch export finished: %1 frames exported, %2 failed.</translation>
    </message>
    <message>
        <source>
导出已被中止。</source>
        <translation>
The export was stopped.</translation>
    </message>
    <message>
        <source>批量导入结束：替换 %1 帧，未变 %2 帧，拒绝 %3 帧。</source>
        <translation>Batch import finished: %1 frames replaced, %2 unchanged, %3 refused.</translation>
    </message>
    <message>
        <source>
没有修改，资源文件保持原样。</source>
        <translation>
Nothing changed: the resource file was left as it was.</translation>
    </message>
    <message>
        <source>
资源文件已重建。</source>
        <translation>
The resource file was rebuilt.</translation>
    </message>
    <message>
        <source>
资源文件未能重建！</source>
        <translation>
The resource file could not be rebuilt!</translation>
    </message>
    <message>
        <source>

未能处理的文件：</source>
        <translation>

Files not taken:</translation>
    </message>
    <message>
        <source>批量导出：导出 %1 帧，失败 %2 帧</source>
        <translation>Batch export: %1 frames exported, %2 failed</translation>
    </message>
    <message>
        <source>批量导入：替换 %1 帧，拒绝 %2 帧</source>
        <translation>Batch import: %1 frames replaced, %2 refused</translation>
    </message>
    <message>
        <source>
应为 %1 X %2 像素的图片</source>
        <translation>
Expected: a picture of %1 X %2 pixels</translation>
    </message>
</context>
<context>
    <name>Command</name>
    <message>
        <source>打开(&amp;O)	Ctrl+O</source>
        <translation>&amp;Open	Ctrl+O</translation>
    </message>
    <message>
        <source>展开游戏图片资源目录</source>
        <translation>Open the game&apos;s picture resource folder</translation>
    </message>
    <message>
        <source>更改游戏路径</source>
        <translation>Change game folder</translation>
    </message>
    <message>
        <source>重新设置您的游戏目录
</source>
        <translation>Choose your game folder again
</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>退出应用程序</source>
        <translation>Quit the application</translation>
    </message>
    <message>
        <source>导入(&amp;I)	Ctrl+I</source>
        <translation>&amp;Import	Ctrl+I</translation>
    </message>
    <message>
        <source>导入用于修改的图片</source>
        <translation>Import a picture to replace the current one</translation>
    </message>
    <message>
        <source>导出(&amp;E)	Ctrl+E</source>
        <translation>&amp;Export	Ctrl+E</translation>
    </message>
    <message>
        <source>导出当前浏览的图片</source>
        <translation>Export the picture being viewed</translation>
    </message>
    <message>
        <source>保存(&amp;S)	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>保存修改到资源文件，只有执行本命令文件才会被真正的修改！</source>
        <translation>Save the changes to the resource file; only this command really changes the file!</translation>
    </message>
    <message>
        <source>还原(&amp;R)	Ctrl+R</source>
        <translation>&amp;Restore	Ctrl+R</translation>
    </message>
    <message>
        <source>撤消选中资源文件的所有修改</source>
        <translation>Undo all changes of the selected resource file</translation>
    </message>
    <message>
        <source>上一个数据块(&amp;Z)	Ctrl+Z</source>
        <translation>Previous block (&amp;Z)	Ctrl+Z</translation>
    </message>
    <message>
        <source>浏览上一个数据块</source>
        <translation>View the previous data block</translation>
    </message>
    <message>
        <source>下一个数据块(&amp;X)	Ctrl+X</source>
        <translation>Next block (&amp;X)	Ctrl+X</translation>
    </message>
    <message>
        <source>浏览下一个数据块</source>
        <translation>View the next data block</translation>
    </message>
    <message>
        <source>第一个数据块(&amp;Home)	Ctrl+Home</source>
        <translation>First block (&amp;Home)	Ctrl+Home</translation>
    </message>
    <message>
        <source>跳至第一个数据块</source>
        <translation>Jump to the first data block</translation>
    </message>
    <message>
        <source>最后一个数据块(&amp;End)	Ctrl+End</source>
        <translation>Last block (&amp;End)	Ctrl+End</translation>
    </message>
    <message>
        <source>跳至最后一个数据块</source>
        <translation>Jump to the last data block</translation>
    </message>
    <message>
        <source>转到数据块...(&amp;P)	Ctrl+P</source>
        <translation>Go to block... (&amp;P)	Ctrl+P</translation>
    </message>
    <message>
        <source>输入数值，转至指定数据块</source>
        <translation>Enter a number to go to that data block</translation>
    </message>
    <message>
        <source>前一帧(&amp;C)	Ctrl+C</source>
        <translation>Previous frame (&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>浏览前面一帧</source>
        <translation>View the previous frame</translation>
    </message>
    <message>
        <source>下一帧(&amp;V)	Ctrl+V</source>
        <translation>Next frame (&amp;V)	Ctrl+V</translation>
    </message>
    <message>
        <source>浏览后面一帧</source>
        <translation>View the next frame</translation>
    </message>
    <message>
        <source>转到帧...(&amp;L)	Ctrl+L</source>
        <translation>Go to frame... (&amp;L)	Ctrl+L</translation>
    </message>
    <message>
        <source>输入数值，转至特定帧</source>
        <translation>Enter a number to go to that frame</translation>
    </message>
    <message>
        <source>批量导入...</source>
        <translation>Batch import...</translation>
    </message>
    <message>
        <source>将符合命名规则的多个图片一次性导入到资源包中</source>
        <translation>Import many pictures named by the naming rule into the resource pack at once</translation>
    </message>
    <message>
        <source>批量导出...</source>
        <translation>Batch export...</translation>
    </message>
    <message>
        <source>将范围内的图片全部导出</source>
        <translation>Export every picture of a range of blocks</translation>
    </message>
    <message>
        <source>关于 Tavrel(&amp;A)...</source>
        <translation>&amp;About Tavrel...</translation>
    </message>
    <message>
        <source>显示程序信息、版本号和版权信息
关于</source>
        <translation>Show program information, version and copyright
About</translation>
    </message>
    <message>
        <source>强制导入</source>
        <translation>Force import</translation>
    </message>
    <message>
        <source>在目前位置强制导入头像</source>
        <translation>Force a portrait into the current position</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>浏览(&amp;V)</source>
        <translation>Bro&amp;wse</translation>
    </message>
    <message>
        <source>批量(&amp;B)</source>
        <translation>&amp;Batch</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>该文件打开失败！
 </source>
        <translation>The file could not be opened!
 </translation>
    </message>
    <message>
        <source>Tavrel:    无法识别</source>
        <translation>Tavrel:    not recognised</translation>
    </message>
    <message>
        <source>图像显示失败！</source>
        <translation>The picture cannot be shown!</translation>
    </message>
    <message>
        <source>非图片或工具尚未支持</source>
        <translation>Not a picture, or not supported yet</translation>
    </message>
    <message>
        <source>未知的图片数据!</source>
        <translation>Unknown picture data!</translation>
    </message>
    <message>
        <source>读取当前图片格式失败！</source>
        <translation>Cannot read the format of the current picture!</translation>
    </message>
    <message>
        <source>导出失败！
 </source>
        <translation>Export failed!
 </translation>
    </message>
    <message>
        <source>数据块写入临时文件失败，修改仍保留在内存中！
 </source>
        <translation>The block could not be written to its temporary file; the change is still kept in memory!
 </translation>
    </message>
    <message>
        <source>临时数据块文件无法读取，当前显示的是资源文件中的原始数据！
 </source>
        <translation>The block&apos;s temporary file cannot be read; the resource file&apos;s original data is shown!
 </translation>
    </message>
    <message>
        <source>数据块读取失败！
 </source>
        <translation>The block could not be read!
 </translation>
    </message>
    <message>
        <source>图片编码失败！
 </source>
        <translation>The picture could not be encoded!
 </translation>
    </message>
    <message>
        <source>保存失败，资源文件未被修改！
 </source>
        <translation>Saving failed; the resource file was not changed!
 </translation>
    </message>
    <message>
        <source>部分临时文件无法删除！
 </source>
        <translation>Some temporary files could not be deleted!
 </translation>
    </message>
    <message>
        <source>资源文件已保存，但无法恢复其只读属性！
 </source>
        <translation>The resource file was saved, but it could not be made read-only again!
 </translation>
    </message>
    <message>
        <source>该路径文件夹不存在，请手动创建！
 </source>
        <translation>That folder does not exist; please create it first!
 </translation>
    </message>
    <message>
        <source>序号不能为空！
 </source>
        <translation>The block numbers must not be empty!
 </translation>
    </message>
    <message>
        <source>非法路径！
 </source>
        <translation>Invalid path!
 </translation>
    </message>
    <message>
        <source>初始化导入......</source>
        <translation>Preparing the import......</translation>
    </message>
    <message>
        <source>正在处理......</source>
        <translation>Working......</translation>
    </message>
    <message>
        <source>重构图包数据  </source>
        <translation>Rebuilding the picture pack  </translation>
    </message>
    <message>
        <source>删除临时文件</source>
        <translation>Deleting temporary files</translation>
    </message>
    <message>
        <source>图片的宽和高必须是2的幂（最大32768）！
 </source>
        <translation>The picture&apos;s width and height must be powers of 2 (at most 32768)!
 </translation>
    </message>
    <message>
        <source>头像备份文件写入失败，图片已导入！
 </source>
        <translation>The portrait backup file could not be written; the picture was imported!
 </translation>
    </message>
    <message>
        <source>文件读取失败！
 </source>
        <translation>The file could not be read!
 </translation>
    </message>
    <message>
        <source>目前只支持bmp格式图片的导入，请重新选择图片！
 </source>
        <translation>Only BMP pictures can be imported for now; please choose another picture!
 </translation>
    </message>
    <message>
        <source>仅支持24位色和32位色的bmp图片！
 </source>
        <translation>Only 24-bit and 32-bit BMP pictures are supported!
 </translation>
    </message>
    <message>
        <source>图片大小不相符！
 </source>
        <translation>The picture size does not match!
 </translation>
    </message>
    <message>
        <source>临时文件temp.bmp写入失败！
 </source>
        <translation>The temporary file temp.bmp could not be written!
 </translation>
    </message>
    <message>
        <source>无法删除旧的temp.dds文件！
 </source>
        <translation>The old temp.dds file cannot be deleted!
 </translation>
    </message>
    <message>
        <source>无法启动转换程序texconv！
 </source>
        <translation>The converter texconv cannot be started!
 </translation>
    </message>
    <message>
        <source>转换程序texconv超时未完成，已被终止！
 </source>
        <translation>The converter texconv did not finish in time and was stopped!
 </translation>
    </message>
    <message>
        <source>转换程序texconv没有生成temp.dds文件！
 </source>
        <translation>The converter texconv wrote no temp.dds file!
 </translation>
    </message>
    <message>
        <source>temp.dds文件数据不完整！
 </source>
        <translation>The temp.dds file is incomplete!
 </translation>
    </message>
    <message>
        <source>数据包路径错误!</source>
        <translation>Wrong resource file path!</translation>
    </message>
    <message>
        <source>Tavrel</source>
        <translation>Tavrel</translation>
    </message>
    <message>
        <source>Tavrel:    数据包 %u/%u  帧 %u/%u</source>
        <translation>Tavrel:    block %u/%u  frame %u/%u</translation>
    </message>
    <message>
        <source>Tavrel:    数据包 %u/%u  帧 %u/%u    调试码 %s</source>
        <translation>Tavrel:    block %u/%u  frame %u/%u    debug code %s</translation>
    </message>
    <message>
        <source>图片大小:  %d X %d</source>
        <translation>Size:  %d X %d</translation>
    </message>
    <message>
        <source>导出图片  %d/%d</source>
        <translation>Exporting pictures  %d/%d</translation>
    </message>
    <message>
        <source>png图片已损坏，无法读取！
 </source>
        <translation>The PNG file is damaged and cannot be read!
 </translation>
    </message>
    <message>
        <source>dds图片已损坏，无法读取！
 </source>
        <translation>The DDS file is damaged and cannot be read!
 </translation>
    </message>
    <message>
        <source>仅支持DXT1、DXT5和32位色的dds图片！
 </source>
        <translation>Only DDS files in DXT1, DXT5 or 32-bit colour are supported!
 </translation>
    </message>
    <message>
        <source>dds图片中有%u个三色模式的DXT1块，已按四色模式重新编码。
 </source>
        <translation>The DDS file had %u DXT1 block(s) in three-colour mode; they were re-encoded in four-colour mode.
 </translation>
    </message>
    <message>
        <source>同一帧有两个图片文件：%s 和 %s，此帧未导入！
 </source>
        <translation>One frame has two picture files: %s and %s. This frame was not imported!
 </translation>
    </message>
    <message>
        <source>数据块写入临时文件失败，修改未能保存！
 </source>
        <translation>The block could not be written to its temporary file; the change was not kept!
 </translation>
    </message>
    <message>
        <source>临时数据块文件存在但无法读取，为保护其中的修改，不会覆盖它：</source>
        <translation>A temporary block file exists but cannot be read; to protect the changes in it, it is not written over: </translation>
    </message>
    <message>
        <source>批量导入已停止：资源文件未被修改，已写入的临时文件仍然保留。
 </source>
        <translation>The batch import stopped: the archive was not changed, and the temporary files written so far are kept.
 </translation>
    </message>
    <message>
        <source>游戏路径无法写入Tavrel.ini，下次启动时需要重新设置！
 </source>
        <translation>The game folder could not be written to Tavrel.ini; it has to be chosen again at the next start!
 </translation>
    </message>
    <message>
        <source>该资源文件的第一个数据块位于数据表之内，保存时无法重写数据表：只能浏览和导出，不能修改！
 </source>
        <translation>The first block of this archive lies inside its entry table, so saving could not rewrite the table: it can be browsed and exported, not changed!
 </translation>
    </message>
    <message>
        <source>修改记录文件OSTRIMdatachange.log写入失败！
 </source>
        <translation>The change log OSTRIMdatachange.log could not be written!
 </translation>
    </message>
    <message>
        <source>导出已停止：本次导出解码的图片数据将超过上限 %llu 字节。
 </source>
        <translation>The export stopped: the pictures it decodes would exceed the limit of %llu bytes.
 </translation>
    </message>
    <message>
        <source>该文件打开失败！
该文件正被 %s（进程 %u）占用
 </source>
        <translation>The file could not be opened!
The file is in use by %s (process %u).
 </translation>
    </message>
    <message>
        <source>该文件打开失败！
该文件正被其他程序占用
 </source>
        <translation>The file could not be opened!
The file is in use by another program.
 </translation>
    </message>
    <message>
        <source>不支持压缩的bmp图片（RLE、JPEG、PNG等压缩方式），请保存为未压缩的24位色或32位色bmp图片！
 </source>
        <translation>Compressed BMP pictures (RLE, JPEG, PNG ...) are not supported; please save the picture as an uncompressed 24-bit or 32-bit BMP!
 </translation>
    </message>
    <message>
        <source>不支持此bmp图片的颜色掩码：32位色bmp图片的蓝、绿、红（和透明）通道须各占一个字节！
 </source>
        <translation>The colour masks of this BMP picture are not supported: blue, green, red (and alpha) of a 32-bit BMP must take one byte each!
 </translation>
    </message>
    <message>
        <source>不支持此bmp图片的文件头版本！
 </source>
        <translation>This BMP picture&apos;s header version is not supported!
 </translation>
    </message>
    <message>
        <source>不支持立方体贴图（cube map）的dds图片！
 </source>
        <translation>DDS cube maps are not supported!
 </translation>
    </message>
    <message>
        <source>不支持含多张图片的纹理数组dds图片！
 </source>
        <translation>DDS texture arrays of several pictures are not supported!
 </translation>
    </message>
    <message>
        <source>不支持体积纹理（volume texture）的dds图片！
 </source>
        <translation>DDS volume textures are not supported!
 </translation>
    </message>
    <message>
        <source>DXT1和DXT5格式的图片宽和高都至少需要4像素！
 </source>
        <translation>DXT1 and DXT5 pictures must be at least 4 pixels wide and high!
 </translation>
    </message>
    <message>
        <source>应为 %d X %d 像素的图片
 </source>
        <translation>Expected: a picture of %d X %d pixels
 </translation>
    </message>
    <message>
        <source>图片数据不完整，无法写入文件！
 </source>
        <translation>The picture&apos;s data is incomplete; no file was written!
 </translation>
    </message>
    <message>
        <source>png图片编码失败！
 </source>
        <translation>The PNG picture could not be encoded!
 </translation>
    </message>
    <message>
        <source>该路径已被文件夹或设备占用，无法写入文件！
 </source>
        <translation>A folder or a device has that name; the file cannot be written there!
 </translation>
    </message>
    <message>
        <source>目标文件为只读文件，无法覆盖！
 </source>
        <translation>The file there is read-only and cannot be replaced!
 </translation>
    </message>
    <message>
        <source>文件写入失败（无法创建、磁盘已满或无法重命名）！
 </source>
        <translation>The file could not be written (it could not be created or renamed, or the disk is full)!
 </translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>位图文件(*.bmp);;所有文件(*.*)</source>
        <translation>Bitmap files (*.bmp);;All files (*.*)</translation>
    </message>
    <message>
        <source>图片文件(*.bmp *.png *.dds);;位图文件(*.bmp);;PNG图片(*.png);;DDS纹理(*.dds);;所有文件(*.*)</source>
        <translation>Picture files (*.bmp *.png *.dds);;Bitmap files (*.bmp);;PNG pictures (*.png);;DDS textures (*.dds);;All files (*.*)</translation>
    </message>
    <message>
        <source>位图文件(*.bmp)</source>
        <translation>Bitmap files (*.bmp)</translation>
    </message>
    <message>
        <source>PNG图片(*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>DDS纹理(*.dds)</source>
        <translation>DDS textures (*.dds)</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
</context>
<context>
    <name>StartPicture</name>
    <message>
        <source>《Ostrim》图片修改工具  1.0</source>
        <translation>Picture modding tool for Ostrim  1.0</translation>
    </message>
    <message>
        <source>文件 → 打开 (Ctrl+O)：选择游戏的 RES 目录，再在左侧选择数据包。</source>
        <translation>File → Open (Ctrl+O): choose the game&apos;s RES folder, then a resource file on the left.</translation>
    </message>
    <message>
        <source>Ctrl+X / Ctrl+Z 切换数据块，Ctrl+V / Ctrl+C 切换帧。</source>
        <translation>Ctrl+X / Ctrl+Z move between blocks, Ctrl+V / Ctrl+C between frames.</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::AboutDialog</name>
    <message>
        <source>关于 Tavrel</source>
        <translation>About Tavrel</translation>
    </message>
    <message>
        <source>《Ostrim》图片修改工具</source>
        <translation>Picture modding tool for Ostrim</translation>
    </message>
    <message>
        <source>制作：Kelvane</source>
        <translation>Made by Kelvane</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::ApplyPackDialog</name>
    <message>
        <source>另一个模组改动过此帧</source>
        <translation>another mod changed this frame</translation>
    </message>
    <message>
        <source>游戏更新替换了此资源文件</source>
        <translation>a game update replaced this archive</translation>
    </message>
    <message>
        <source>图片大小不同</source>
        <translation>a different size</translation>
    </message>
    <message>
        <source>资源文件有未保存的修改，请先保存或还原</source>
        <translation>the archive has unsaved changes; save or restore them first</translation>
    </message>
    <message>
        <source>应用后又被改动过</source>
        <translation>changed since the pack was applied</translation>
    </message>
    <message>
        <source>没有保留原版，模组包也没有带原版</source>
        <translation>no original is kept and the pack does not carry it</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>replace</translation>
    </message>
    <message>
        <source>已应用</source>
        <translation>already applied</translation>
    </message>
    <message>
        <source>冲突：%1</source>
        <translation>conflict: %1</translation>
    </message>
    <message>
        <source>强制替换：%1</source>
        <translation>replace anyway: %1</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>restore</translation>
    </message>
    <message>
        <source>已是原版</source>
        <translation>already the original</translation>
    </message>
    <message>
        <source>保留：%1</source>
        <translation>left: %1</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>not chosen</translation>
    </message>
    <message>
        <source>应用模组包</source>
        <translation>Apply Mod Pack</translation>
    </message>
    <message>
        <source>模组包将对以下帧进行操作：</source>
        <translation>The mod pack will do this to these frames:</translation>
    </message>
    <message>
        <source>资源文件</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>数据块</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>当前图片</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>模组包图片</source>
        <translation>In the pack</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>冲突的帧也替换</source>
        <translation>Replace conflicting frames too</translation>
    </message>
    <message>
        <source>%1 数据块 %2 帧 %3：%4</source>
        <translation>%1 block %2 frame %3: %4</translation>
    </message>
    <message>
        <source>已替换 %1 帧，%2 帧无需改动，%3 帧未改动（冲突）。</source>
        <translation>%1 frames replaced, %2 needed no change, %3 left as they were (conflicts).</translation>
    </message>
    <message>
        <source>未选择的帧：%1 帧。</source>
        <translation>Frames not chosen: %1.</translation>
    </message>
    <message>
        <source>未改动的帧：</source>
        <translation>Frames left as they were:</translation>
    </message>
    <message>
        <source>……另有 %1 帧</source>
        <translation>... and %1 more</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::ArchiveController</name>
    <message>
        <source>已保存 %1，修改已写入资源文件</source>
        <translation>Saved %1: the changes are in the resource file</translation>
    </message>
    <message>
        <source>图片已导出到 %1</source>
        <translation>Picture exported to %1</translation>
    </message>
    <message>
        <source>已还原 %1 的全部修改</source>
        <translation>All changes of %1 were undone</translation>
    </message>
    <message>
        <source>后面没有含图片的数据块</source>
        <translation>No block with pictures after this one</translation>
    </message>
    <message>
        <source>前面没有含图片的数据块</source>
        <translation>No block with pictures before this one</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::ArchiveTreePane</name>
    <message>
        <source>无法访问指定目录，请重新选择游戏目录！</source>
        <translation>The folder cannot be accessed; please choose the game folder again!</translation>
    </message>
    <message>
        <source>出错啦</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>文件目录</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>请设置Ostrim的RES目录</source>
        <translation>Choose Ostrim&apos;s RES folder</translation>
    </message>
    <message>
        <source>正在处理数据包中……请勿切换所选文件！</source>
        <translation>A resource file is being processed… please do not switch the selected file!</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::BatchExportDialog</name>
    <message>
        <source>批量导出参数设定</source>
        <translation>Batch export settings</translation>
    </message>
    <message>
        <source>浏览文件夹</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导出数据包范围:</source>
        <translation>Blocks to export:</translation>
    </message>
    <message>
        <source>命名规则（此处两格可为空）：</source>
        <translation>Naming rule (both fields may stay empty):</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>number</translation>
    </message>
    <message>
        <source>图片路径：</source>
        <translation>Picture folder:</translation>
    </message>
    <message>
        <source>导出的图片保存在此目录</source>
        <translation>The exported pictures are saved in this folder</translation>
    </message>
    <message>
        <source>图片格式：</source>
        <translation>Picture format:</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::BatchImportDialog</name>
    <message>
        <source>批量导入参数设定</source>
        <translation>Batch import settings</translation>
    </message>
    <message>
        <source>导入图片规则：</source>
        <translation>Picture naming rule:</translation>
    </message>
    <message>
        <source>文件夹中的图片命名，前5个数是数据块的序号，加上“_”后的后面5个数为帧数，如00100_00001.bmp</source>
        <translation>Pictures in the folder are named by the block number in 5 digits, &quot;_&quot;, then the frame number in 5 digits, e.g. 00100_00001.bmp</translation>
    </message>
    <message>
        <source>图片路径：</source>
        <translation>Picture folder:</translation>
    </message>
    <message>
        <source>浏览文件夹</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>注意：本功能会在点击确定按钮后立即执行修改，请注意备份。</source>
        <translation>Note: the changes are made as soon as you click OK; keep a backup.</translation>
    </message>
    <message>
        <source>将要导入的图片的存放目录</source>
        <translation>The folder of the pictures to import</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::EditorLoop</name>
    <message>
        <source>无法写出当前帧：%1</source>
        <translation>Cannot write the current frame: %1</translation>
    </message>
    <message>
        <source>无法启动外部编辑器</source>
        <translation>The outside editor cannot be started</translation>
    </message>
    <message>
        <source>正在外部编辑器中编辑 %1</source>
        <translation>Editing %1 in the outside editor</translation>
    </message>
    <message>
        <source>外部编辑已停止：资源文件已关闭</source>
        <translation>Outside editing stopped: the archive was closed</translation>
    </message>
    <message>
        <source>外部编辑已停止：工作文件已删除</source>
        <translation>Outside editing stopped: the work file was deleted</translation>
    </message>
    <message>
        <source>已导入外部编辑器保存的图片：数据块 %1 帧 %2</source>
        <translation>Imported the picture the outside editor saved: block %1, frame %2</translation>
    </message>
    <message>
        <source>外部编辑器保存的图片与当前帧相同</source>
        <translation>The picture the outside editor saved equals the frame</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::GoToDialog</name>
    <message>
        <source>输入数值</source>
        <translation>Enter a number</translation>
    </message>
    <message>
        <source>请输入数值：</source>
        <translation>Please enter a number:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::MainWindow</name>
    <message>
        <source>图片大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>用外部编辑器编辑(&amp;D)</source>
        <translation>E&amp;dit in Outside Editor</translation>
    </message>
    <message>
        <source>停止外部编辑(&amp;T)</source>
        <translation>S&amp;top Outside Editing</translation>
    </message>
    <message>
        <source>缩略图(&amp;T)</source>
        <translation>&amp;Thumbnails</translation>
    </message>
    <message>
        <source>导出模组包…</source>
        <translation>E&amp;xport Mod Pack…</translation>
    </message>
    <message>
        <source>应用模组包…</source>
        <translation>A&amp;pply Mod Pack…</translation>
    </message>
    <message>
        <source>还原为原版</source>
        <translation>Set Back to the &amp;Original</translation>
    </message>
    <message>
        <source>最近打开(&amp;J)</source>
        <translation>Recent &amp;Places</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>视图(&amp;W)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>适应窗口(&amp;F)</source>
        <translation>&amp;Fit to window</translation>
    </message>
    <message>
        <source>实际大小 100%(&amp;A)</source>
        <translation>&amp;Actual size 100%</translation>
    </message>
    <message>
        <source>放大(&amp;I)</source>
        <translation>Zoom &amp;in</translation>
    </message>
    <message>
        <source>缩小(&amp;O)</source>
        <translation>Zoom &amp;out</translation>
    </message>
    <message>
        <source>显示透明度（棋盘格背景）(&amp;S)</source>
        <translation>Alpha &amp;shown (checkerboard)</translation>
    </message>
    <message>
        <source>忽略透明度(&amp;G)</source>
        <translation>Alpha i&amp;gnored</translation>
    </message>
    <message>
        <source>仅显示透明度（灰度）(&amp;M)</source>
        <translation>Alpha only (grey &amp;mask)</translation>
    </message>
    <message>
        <source>上一个有图片的数据块(&amp;B)</source>
        <translation>Previous block with pictures (&amp;B)</translation>
    </message>
    <message>
        <source>下一个有图片的数据块(&amp;N)</source>
        <translation>Next block with pictures (&amp;N)</translation>
    </message>
    <message>
        <source>跳至后面第一个含有图片的数据块，跳过没有图片的数据块</source>
        <translation>Jump to the next block that holds pictures, skipping blocks without any</translation>
    </message>
    <message>
        <source>跳至前面第一个含有图片的数据块，跳过没有图片的数据块</source>
        <translation>Jump to the previous block that holds pictures, skipping blocks without any</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>对比原版(&amp;C)</source>
        <translation>&amp;Compare with Original</translation>
    </message>
    <message>
        <source>按住空格</source>
        <translation>Hold Space</translation>
    </message>
    <message>
        <source>按住空格键（或勾选本项）时，显示已修改帧的原版图片</source>
        <translation>While Space is held (or this item is checked), a changed frame shows its original picture</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::ModPackCommands</name>
    <message>
        <source>模组包 (*.tavmod *.zip);;所有文件 (*)</source>
        <translation>Mod packs (*.tavmod *.zip);;All files (*)</translation>
    </message>
    <message>
        <source>应用模组包</source>
        <translation>Apply Mod Pack</translation>
    </message>
    <message>
        <source>模组包已写出：%1 帧，%2 个资源文件。</source>
        <translation>Mod pack written: %1 frames from %2 archives.</translation>
    </message>
    <message>
        <source>模组包已写出：%1</source>
        <translation>Mod pack written: %1</translation>
    </message>
    <message>
        <source>已还原为原版的数据块：%1 个（保存后生效）</source>
        <translation>Blocks set back to the original: %1 (Save writes them)</translation>
    </message>
    <message>
        <source>正在应用模组包…</source>
        <translation>Applying the mod pack…</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::OverviewPanel</name>
    <message>
        <source>本数据块的帧</source>
        <translation>Frames of This Block</translation>
    </message>
    <message>
        <source>所有数据块</source>
        <translation>All Blocks</translation>
    </message>
    <message>
        <source>格式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>大小:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>64 及以下</source>
        <translation>64 or less</translation>
    </message>
    <message>
        <source>512 及以上</source>
        <translation>512 or more</translation>
    </message>
    <message>
        <source>数据块 %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>帧 %1</source>
        <translation>Frame %1</translation>
    </message>
    <message>
        <source>无图片</source>
        <translation>No pictures</translation>
    </message>
    <message>
        <source>无法显示</source>
        <translation>Cannot be shown</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::PictureView</name>
    <message>
        <source>%1 · %2 级 · 头部 %3 字节</source>
        <translation>%1 · levels: %2 · header: %3 bytes</translation>
    </message>
    <message>
        <source>(%1, %2)  B %3 G %4 R %5 A %6</source>
        <translation>(%1, %2)  B %3 G %4 R %5 A %6</translation>
    </message>
    <message>
        <source>对比原版结束：显示修改后的图片</source>
        <translation>Comparison ended: the changed picture is shown</translation>
    </message>
    <message>
        <source>对比原版：显示的是此帧的原版图片</source>
        <translation>Compare with original: this is the frame&apos;s original picture</translation>
    </message>
    <message>
        <source>对比原版：此帧与原版相同</source>
        <translation>Compare with original: this frame is the same as its original</translation>
    </message>
    <message>
        <source>对比原版：此帧没有保留的原版图片</source>
        <translation>Compare with original: no original picture is kept for this frame</translation>
    </message>
    <message>
        <source>对比原版：无法读取此帧的原版图片</source>
        <translation>Compare with original: the original picture of this frame cannot be read</translation>
    </message>
</context>
<context>
    <name>tavrel::shell::ProgressDialog</name>
    <message>
        <source>当前进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
</context>
</TS>
